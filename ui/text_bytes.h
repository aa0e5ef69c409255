// The engine's texts are bytes (paths as the file system holds them, UTF-8 where they are text);
// Qt's are UTF-16. The window converts between the two here and nowhere else.
#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>

namespace talvek::ui {

// Bytes that are not UTF-8 show as U+FFFD, so a shown text need not give back the same bytes
// (DirectoryEdit keeps the bytes it was given for that reason).
inline QString FromBytes(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline std::string ToBytes(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

}  // namespace talvek::ui
