#pragma once

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Texts on their way from the controller's state into the window globals.
namespace omek_ui::bridge {

// UTF-8 text as Qt's.
inline QString qt_text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The lines with a line feed between each two: no final line feed, "" for none.
inline std::string join_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

// Appends `line` to a log of `lines`, dropping the oldest lines beyond `limit`.
inline void push_log_line(std::vector<std::string>& lines, std::string line, std::size_t limit) {
    lines.push_back(std::move(line));
    if (lines.size() > limit) {
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(limit));
    }
}

}  // namespace omek_ui::bridge
