#pragma once

// A controller on a fake window with a data directory of its own, for the tests of the
// controller's handlers.

#include "omek_core/program.hpp"
#include "omek_core/settings.hpp"
#include "omek_core/storage.hpp"
#include "omek_deploy/config.hpp"
#include "omek_ui/bridge/controller.hpp"
#include "omek_ui/tests/fake_window.hpp"
#include "omek_ui/tests/window_harness.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace omek_ui::testing {

class ControllerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        application();  // the tick's timer needs an event loop
        std::string pattern =
            (std::filesystem::temp_directory_path() / "omek-controller-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        data_root_ = pattern;
        settings_.data_root = data_root_;
        window_ = std::make_shared<FakeWindow>();
    }
    void TearDown() override {
        controller_.reset();
        window_.reset();
        std::filesystem::remove_all(data_root_);
    }

    // A controller for the fixture's window, settings and world; installed when asked.
    std::shared_ptr<bridge::UiController> make_controller(bool installed = false) {
        controller_ = bridge::UiController::create(bridge::WindowHandle::of(window_), settings_,
                                                   deploy_config_,
                                                   world_.environment());
        if (installed) controller_->install();
        return controller_;
    }

    // Stores `program` in the programs directory; its id as the screens pass it.
    QString store(const omek_core::Program& program) {
        const auto saved =
            omek_core::ProgramStore{omek_core::storage::programs_dir(data_root_)}.save(program);
        EXPECT_TRUE(saved.has_value()) << saved.error().message();
        return QString::fromStdString(program.id.to_string());
    }

    std::filesystem::path programs_dir() const {
        return omek_core::storage::programs_dir(data_root_);
    }
    std::filesystem::path protocols_dir() const {
        return omek_core::storage::protocols_dir(data_root_);
    }

    SharedGlobals& globals() { return window_->globals_; }
    QString status_line() { return globals().navigation.status_message(); }

    std::filesystem::path data_root_;
    omek_core::AppSettings settings_;
    omek_deploy::DeployConfig deploy_config_;
    FakeWorld world_;
    std::shared_ptr<FakeWindow> window_;
    std::shared_ptr<bridge::UiController> controller_;
};

}  // namespace omek_ui::testing
