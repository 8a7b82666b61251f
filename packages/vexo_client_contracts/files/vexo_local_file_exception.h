#pragma once

// The failure a local file gateway reports, with a message for the user that pages show as it
// stands. Its text form is "VexoLocalFileException: <message>"; the kind's is
// "VexoLocalFileFailureKind.<value>" (clientEnumText).
//
//     VexoLocalFileException::fileTooLarge(10'485'761, 10'485'760).message();
//         // "Размер файла 10485761 байт превышает максимум 10485760."
//
// A cancelled dialog is not a failure. Values, safe from any thread.

#include <QString>
#include <array>
#include <string_view>

#include "platform/errors/errors.h"
#include "vexo_client_contracts/client_enum_text.h"

namespace vexo {

enum class VexoLocalFileFailureKind { fileTooLarge, unreadable, saveFailed };

template <>
struct ClientEnumNames<VexoLocalFileFailureKind> {
    static constexpr std::string_view type = "VexoLocalFileFailureKind";
    static constexpr std::array<std::string_view, 3> values{"fileTooLarge", "unreadable", "saveFailed"};
};

class VexoLocalFileException : public Error {
public:
    VexoLocalFileException(VexoLocalFileFailureKind kind, QString message);

    // The gateway's failures with their messages: a file longer than the pick request's limit
    // (both in bytes), a chosen file that cannot be read, a file that cannot be written.
    static VexoLocalFileException fileTooLarge(qint64 size, qint64 maxBytes);
    static VexoLocalFileException unreadable();
    static VexoLocalFileException saveFailed();

    VexoLocalFileFailureKind kind() const { return kind_; }
    QString toString() const override;

private:
    VexoLocalFileFailureKind kind_;
};

}  // namespace vexo
