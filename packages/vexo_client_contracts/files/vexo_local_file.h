#pragma once

// A file the user picked, as the gateway read it: its name as the dialog reported it (trimmed,
// never blank) and a copy of its content.
//
//     VexoLocalFile(" customers.xlsx ", bytes).name();   // "customers.xlsx"
//
// An immutable value, safe from any thread.

#include <QByteArray>
#include <QString>

namespace vexo {

class VexoLocalFile {
public:
    // ArgumentError("Must not be empty.") naming "name" when the name is blank.
    VexoLocalFile(const QString &name, const QByteArray &bytes);

    const QString &name() const { return name_; }
    const QByteArray &bytes() const { return bytes_; }
    friend bool operator==(const VexoLocalFile &, const VexoLocalFile &) = default;

private:
    QString name_;
    QByteArray bytes_;
};

}  // namespace vexo
