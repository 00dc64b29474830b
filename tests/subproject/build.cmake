# Configures the host project of this directory around the Omek sources in SOURCE and
# builds the firing core in BINARY; fails when either step fails.
file(REMOVE_RECURSE ${BINARY})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE}/tests/subproject -B ${BINARY} -G Ninja
          -DOMEK_SOURCE=${SOURCE} -DCMAKE_BUILD_TYPE=Debug -DOMEK_BUILD_BENCH=OFF
  RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring the host project failed")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${BINARY} --target omek_core omek_ui_box_layout -j 2
  RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "building Omek inside the host project failed")
endif()
file(REMOVE_RECURSE ${BINARY})
