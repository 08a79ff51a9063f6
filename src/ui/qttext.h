// The core speaks UTF-8 std::string, Qt speaks QString; the windows convert
// at their edge with these two.
#pragma once

#include <QString>
#include <string>

namespace kvt::ui {

inline QString Q(const std::string& text) { return QString::fromStdString(text); }
inline std::string S(const QString& text) { return text.toStdString(); }

}  // namespace kvt::ui
