#pragma once

// A file the user picked, as the gateway read it: its name as the dialog reported it (trimmed,
// never blank), a copy of its content and, when the dialog gave one, its path.
//
//     VexoLocalFile(" customers.xlsx ", bytes).name();   // "customers.xlsx"
//
// An immutable value, safe from any thread.

#include <QByteArray>
#include <QString>
#include <optional>

namespace vexo {

class VexoLocalFile {
public:
    // ArgumentError("Must not be empty.") naming "name" when the name is blank.
    VexoLocalFile(const QString &name, const QByteArray &bytes, std::optional<QString> path = std::nullopt);

    const QString &name() const { return name_; }
    const QByteArray &bytes() const { return bytes_; }
    // Where the file lies, when the dialog told; a caller that keeps a reference to the file reads it.
    const std::optional<QString> &path() const { return path_; }
    friend bool operator==(const VexoLocalFile &, const VexoLocalFile &) = default;

private:
    QString name_;
    QByteArray bytes_;
    std::optional<QString> path_;
};

}  // namespace vexo
