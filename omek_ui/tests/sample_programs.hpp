#pragma once

#include "omek_ui/globals/list_items.hpp"

#include <QString>

#include <vector>

namespace omek_ui::testing {

// `count` rows of the program list: "Programm <n>" with the id "id-<n>".
inline std::vector<ProgramListItem> sample_programs(int count) {
    std::vector<ProgramListItem> items;
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        items.push_back({.details = n + QStringLiteral(" Schritte · Dauer 1:00"),
                         .id = QStringLiteral("id-") + n,
                         .name = QStringLiteral("Programm ") + n});
    }
    return items;
}

}  // namespace omek_ui::testing
