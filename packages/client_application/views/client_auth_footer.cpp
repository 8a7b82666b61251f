#include "client_application/views/client_auth_footer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

#include "client_application/update/client_application_version.h"

namespace vexo {

QString signInVersionLabel(const PackageInformationValues &values) {
    const QString version = values.version.trimmed();
    const QString build = countedBuildNumber(values.buildNumber);
    const QString prefix = QStringLiteral("Версия ");
    if (!version.isEmpty())
        return prefix + version + (build.isEmpty() ? QString() : QStringLiteral("+") + build);
    const QString rawBuild = values.buildNumber.trimmed();
    if (!rawBuild.isEmpty()) return prefix + rawBuild;
    return prefix + QStringLiteral("unknown");
}

ClientAuthFooter::ClientAuthFooter(Props props, QWidget *parent) : QWidget(parent), props_(std::move(props)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addStretch(1);
    version_ = new QLabel(this);
    version_->setObjectName(QStringLiteral("client-auth-version"));
    row->addWidget(version_);
    if (props_.updateAction != nullptr) row->addWidget(props_.updateAction);
    separator_ = new QLabel(QStringLiteral("·"), this);
    support_ = new QLabel(QStringLiteral("Поддержка"), this);
    row->addWidget(separator_);
    row->addWidget(support_);
    row->addStretch(1);
    for (QLabel *label : {version_, separator_, support_}) label->setTextFormat(Qt::PlainText);
    if (!props_.versionText.trimmed().isEmpty()) {
        version_->setText(props_.versionText);
    } else {
        version_->setText(QStringLiteral("Версия ..."));
        static_cast<void>(readVersion());
    }
    applyTheme();
}

async::Future<void> ClientAuthFooter::readVersion() {
    QPointer<ClientAuthFooter> self(this);
    QString text = QStringLiteral("Версия unknown");
    if (props_.packageInformation != nullptr) {
        try {
            text = signInVersionLabel(co_await props_.packageInformation->read());
        } catch (...) {
            // An unreadable package leaves the version unknown; the sign-in goes on.
        }
    }
    if (self) version_->setText(text);
}

bool ClientAuthFooter::event(QEvent *event) {
    if (theme_.refreshOn(event)) applyTheme();
    return QWidget::event(event);
}

void ClientAuthFooter::applyTheme() {
    const VexoThemeData &theme = theme_.data();
    for (QLabel *label : {version_, separator_, support_}) {
        label->setFont(theme.toolkitTheme().typography().caption.font());
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, theme.colorScheme().textSecondary);
        label->setPalette(palette);
    }
}

}  // namespace vexo
