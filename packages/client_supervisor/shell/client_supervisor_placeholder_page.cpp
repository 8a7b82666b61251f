#include "client_supervisor/shell/client_supervisor_placeholder_page.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "client_supervisor/shell/client_supervisor_destination.h"
#include "client_supervisor/ui/client_supervisor_breadcrumb_bar.h"
#include "client_supervisor/ui/client_supervisor_text_block.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

using namespace Qt::Literals::StringLiterals;

namespace {

bool isEditorKind(ClientSupervisorRouteKind kind) {
    return kind == ClientSupervisorRouteKind::create || kind == ClientSupervisorRouteKind::edit;
}

// A line in the divider colour across the page.
class Divider : public QWidget {
public:
    Divider(int height, QWidget *parent) : QWidget(parent) {
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), theme_.data().colorScheme().divider);
    }

private:
    VexoThemeCache theme_{this};
};

}  // namespace

ClientSupervisorPlaceholderPage::ClientSupervisorPlaceholderPage(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setObjectName(u"client-supervisor-placeholder-page"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void ClientSupervisorPlaceholderPage::setProps(Props props) {
    props_ = std::move(props);
    rebuild();
}

void ClientSupervisorPlaceholderPage::setRoute(const ClientSupervisorRoute &route) {
    if (route == props_.route) return;
    props_.route = route;
    rebuild();
}

QString ClientSupervisorPlaceholderPage::contextText(const ClientSupervisorRoute &route) {
    const QString id = route.id().value_or(QString());
    switch (route.kind()) {
        case ClientSupervisorRouteKind::root:
            return u"Список"_s;
        case ClientSupervisorRouteKind::detail:
            return u"ID: "_s + id;
        case ClientSupervisorRouteKind::userDetail:
            return u"Подразделение: "_s + id + u" · пользователь: "_s + route.userId().value_or(QString());
        case ClientSupervisorRouteKind::create:
            return u"Создание"_s;
        case ClientSupervisorRouteKind::edit:
            return u"Редактирование · ID: "_s + id;
    }
    return {};
}

std::optional<QString> ClientSupervisorPlaceholderPage::titleText(const ClientSupervisorRoute &route) {
    const QString label = clientSupervisorDestinationLabel(route.section());
    switch (route.kind()) {
        case ClientSupervisorRouteKind::create:
            return u"Создание: "_s + label;
        case ClientSupervisorRouteKind::edit:
            return u"Редактирование: "_s + label;
        case ClientSupervisorRouteKind::root:
            return label;
        case ClientSupervisorRouteKind::detail:
        case ClientSupervisorRouteKind::userDetail:
            return std::nullopt;
    }
    return std::nullopt;
}

void ClientSupervisorPlaceholderPage::rebuild() {
    // The press that led here (a breadcrumb, "Закрыть") may still be running in the old body.
    if (body_ != nullptr) {
        body_->hide();
        body_->deleteLater();
    }
    body_ = new QWidget(this);
    layout()->addWidget(body_);
    auto *column = new QVBoxLayout(body_);
    column->setContentsMargins(style_.insets);
    column->setSpacing(0);

    const ClientSupervisorRoute &route = props_.route;
    if (const auto title = titleText(route)) {
        auto *text = new ClientSupervisorTextBlock({.text = *title,
                                                    .size = style_.titleSize,
                                                    .weight = style_.titleWeight,
                                                    .maxLines = style_.titleMaxLines,
                                                    .key = titleKey},
                                                   body_);
        text->setFixedHeight(style_.titleHeight);
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        column->addWidget(text);
    } else {
        const QString section = route.section();
        std::vector<ClientSupervisorBreadcrumb> crumbs{
            {clientSupervisorDestinationLabel(section),
             ClientSupervisorRoute::root(section).toApplicationRoute()}};
        QString last = contextText(route);
        if (route.kind() == ClientSupervisorRouteKind::userDetail) {
            const QString department = route.id().value_or(QString());
            crumbs.push_back({u"Подразделение: "_s + department,
                              ClientSupervisorRoute::detail(ClientSupervisorSection::departments, department,
                                                            u"department"_s)
                                  .toApplicationRoute()});
            last = u"Пользователь: "_s + route.userId().value_or(QString());
        }
        crumbs.push_back({last, route.toApplicationRoute()});
        column->addWidget(new ClientSupervisorBreadcrumbBar(
            {.breadcrumbs = std::move(crumbs), .onNavigate = props_.onNavigate}, body_));
    }

    column->addStretch(1);
    auto *context = new ClientSupervisorTextBlock({.text = contextText(route),
                                                   .size = style_.textSize,
                                                   .color = &VexoColorScheme::textSecondary,
                                                   .alignment = Qt::AlignHCenter,
                                                   .key = contextKey},
                                                  body_);
    context->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(context);
    column->addSpacing(style_.textGap);
    auto *pending = new ClientSupervisorTextBlock({.text = u"Раздел в разработке"_s,
                                                   .size = style_.textSize,
                                                   .alignment = Qt::AlignHCenter,
                                                   .key = u"client-supervisor-placeholder-text"_s},
                                                  body_);
    pending->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(pending);
    column->addStretch(1);

    if (isEditorKind(route.kind())) {
        column->addWidget(new Divider(style_.dividerHeight, body_));
        column->addSpacing(style_.closeGap);
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch(1);
        auto onClose = props_.onClose;
        row->addWidget(new VexoButton({.text = u"Закрыть"_s,
                                       .onPressed =
                                           [onClose] {
                                               if (onClose) onClose();
                                           },
                                       .variant = VexoButtonVariant::secondary,
                                       .key = closeKey},
                                      body_));
        column->addLayout(row);
    }
    body_->show();
}

}  // namespace vexo
