#pragma once

// The password change as the settings dialog's controller sees it: a change from the current to
// a new password that ends normally or fails with ClientPasswordChangeException, whose code and
// Russian message the dialog shows. The passwords pass through memory only: no exception, log or
// failure carries them.

#include <QString>

#include "platform/async/future.h"
#include "platform/errors/errors.h"

namespace vexo {

// "ClientPasswordChangeException(password.pending): Смена пароля уже выполняется."
class ClientPasswordChangeException : public Error {
public:
    ClientPasswordChangeException(QString code, QString message);

    const QString &code() const { return code_; }
    QString toString() const override;

private:
    QString code_;
};

class ClientPasswordChangeGateway {
public:
    virtual ~ClientPasswordChangeGateway() = default;
    virtual async::Future<void> changePassword(QString currentPassword, QString newPassword) = 0;
};

}  // namespace vexo
