#pragma once

// The sign-in view's footer: the version label, the update link, "·" and "Поддержка". The version
// label is the root's text when that is not blank; otherwise it is read once from the package
// information: "Версия ..." until known, "Версия unknown" when it cannot be read.
//
//     auto *footer = new ClientAuthFooter({.versionText = rootVersionText, .packageInformation = &package,
//                                          .updateAction = new ApplicationAuthUpdateAction({...})});

#include <QWidget>

#include "client_application/update/package_information.h"
#include "platform/async/future.h"
#include "vexo_ui/foundation/vexo_theme.h"

class QLabel;

namespace vexo {

// "Версия 2.4.1+17", "Версия 2.4.1" for a build "0" or none, the build alone without a version,
// "Версия unknown" with neither.
QString signInVersionLabel(const PackageInformationValues &values);

class ClientAuthFooter : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString versionText = {};                          // the root's; blank: read from the package
        PackageInformation *packageInformation = nullptr;  // must outlive the footer
        QWidget *updateAction = nullptr;                   // the footer takes it as a child
    };

    explicit ClientAuthFooter(Props props, QWidget *parent = nullptr);
    QLabel *versionLabel() const { return version_; }

protected:
    bool event(QEvent *event) override;

private:
    async::Future<void> readVersion();
    void applyTheme();

    Props props_;
    QLabel *version_;
    QLabel *separator_;
    QLabel *support_;
    VexoThemeCache theme_{this};
};

}  // namespace vexo
