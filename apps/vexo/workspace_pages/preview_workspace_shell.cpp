#include "apps/vexo/workspace_pages/preview_workspace_shell.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "vexo_ui/controls/vexo_glyph.h"
#include "vexo_ui/foundation/vexo_callback.h"

namespace vexo {

namespace {

constexpr int iconSize = 32;
constexpr int iconGap = 12;

void styleLabel(QLabel *label, const VexoTextStyle &style) {
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    palette.setColor(QPalette::Text, style.color);
    label->setPalette(palette);
}

QLabel *centredLabel(const QString &key, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(key);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

}  // namespace

PreviewWorkspaceShell::Props PreviewWorkspaceShell::reports(
    QString section, std::function<void(const QString &)> onSelect,
    std::vector<VexoAdaptiveNavigationAction> actions) {
    return {
        .icon = VexoIcon::document,
        .title = QStringLiteral("Отчёты"),
        .destinations = {{.id = QStringLiteral("summary"),
                          .label = QStringLiteral("Сводный отчёт"),
                          .icon = VexoIcon::document},
                         {.id = QStringLiteral("calls"),
                          .label = QStringLiteral("История звонков"),
                          .icon = VexoIcon::call},
                         {.id = QStringLiteral("exports"),
                          .label = QStringLiteral("Выгрузки"),
                          .icon = VexoIcon::download}},
        .section = std::move(section),
        .onSelect = std::move(onSelect),
        .actions = std::move(actions),
    };
}

int PreviewWorkspaceShell::selectedIndex(const std::vector<VexoAdaptiveNavigationDestination> &destinations,
                                         const QString &section) {
    for (std::size_t i = 0; i < destinations.size(); ++i) {
        if (destinations[i].id == section) return static_cast<int>(i);
    }
    return 0;
}

PreviewWorkspaceShell::PreviewWorkspaceShell(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("preview-workspace-body"));
    icon_ = new VexoGlyph({.glyph = props_.icon, .size = iconSize}, body);
    title_ = centredLabel(QStringLiteral("preview-workspace-title"), body);
    section_ = centredLabel(QStringLiteral("preview-workspace-section"), body);
    notice_ = centredLabel(QStringLiteral("preview-workspace-notice"), body);
    notice_->setText(QStringLiteral("Модуль будет подключён следующим этапом"));
    auto *column = new QVBoxLayout(body);
    column->addStretch(1);
    column->addWidget(icon_, 0, Qt::AlignHCenter);
    column->addSpacing(iconGap);
    column->addWidget(title_);
    column->addWidget(section_);
    column->addWidget(notice_);
    column->addStretch(1);

    VexoAdaptiveNavigationLayout::Props navigation = navigationProps();
    navigation.body = body;
    navigation_ = new VexoAdaptiveNavigationLayout(std::move(navigation), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(navigation_);
    setProps(props_);
}

VexoAdaptiveNavigationLayout::Props PreviewWorkspaceShell::navigationProps() {
    return {
        .destinations = props_.destinations,
        .selectedIndex = selectedIndex(props_.destinations, props_.section),
        .onDestinationSelected = [this](int index) { select(index); },
        .body = navigation_ ? navigation_->props().body : nullptr,
        .expandedBreakpoint = 840,
        .compactBreakpoint = 640,
        .expandedWidth = 220,
        .collapsedWidth = 44,
        .actions = props_.actions,
    };
}

void PreviewWorkspaceShell::setProps(Props props) {
    props_ = std::move(props);
    icon_->setProps({.glyph = props_.icon, .size = iconSize, .color = icon_->props().color});
    title_->setText(props_.title);
    section_->setText(sectionLabel());
    navigation_->setProps(navigationProps());
    restyle();
}

QString PreviewWorkspaceShell::sectionLabel() const {
    if (props_.destinations.empty()) return {};
    return props_.destinations[static_cast<std::size_t>(selectedIndex(props_.destinations, props_.section))]
        .label;
}

void PreviewWorkspaceShell::select(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= props_.destinations.size()) return;
    const QString id = props_.destinations[static_cast<std::size_t>(index)].id;
    if (id ==
        props_.destinations[static_cast<std::size_t>(selectedIndex(props_.destinations, props_.section))].id)
        return;
    invokeCallback(props_.onSelect, id);
}

void PreviewWorkspaceShell::restyle() {
    const VexoThemeData &theme = theme_.data();
    const VexoTextTheme &type = theme.toolkitTheme().typography();
    const VexoColorScheme &colors = theme.colorScheme();
    icon_->setProps({.glyph = props_.icon, .size = iconSize, .color = colors.textSecondary});
    styleLabel(title_, type.title.withColor(colors.textPrimary));
    styleLabel(section_, type.body.withColor(colors.textSecondary));
    styleLabel(notice_, type.body.withColor(colors.textSecondary));
}

bool PreviewWorkspaceShell::event(QEvent *event) {
    if (theme_.refreshOn(event)) restyle();
    return QWidget::event(event);
}

}  // namespace vexo
