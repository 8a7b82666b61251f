#include <QGraphicsEffect>
#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "apps/ui_gallery/gallery_events.h"
#include "apps/ui_gallery/gallery_page.h"
#include "apps/ui_gallery/gallery_widgets.h"
#include "vexo_ui/controls/vexo_glyph.h"
#include "vexo_ui/controls/vexo_menu_flyout.h"
#include "vexo_ui/controls/vexo_operator_status_catalog.h"
#include "vexo_ui/controls/vexo_status_indicators.h"
#include "vexo_ui/controls/vexo_user_status_menu.h"
#include "vexo_ui/filters/vexo_combo_box.h"
#include "vexo_ui/filters/vexo_filter_field.h"
#include "vexo_ui/filters/vexo_text_filter_control.h"
#include "vexo_ui/filters/vexo_time_input.h"
#include "vexo_ui/foundation/vexo_flyout_panel.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/foundation/vexo_overlay_layer.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo::gallery {

namespace {

// The filter panel's own fill, on which the field captions sit.
class PanelFill : public QWidget {
public:
    PanelFill() {
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(12, 12, 12, 12);
        layout_->setSpacing(14);
    }
    QVBoxLayout *column() const { return layout_; }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), theme_.data().colorScheme().surfaceSunken);
    }

private:
    QVBoxLayout *layout_;
    VexoThemeCache theme_{this};
};

// Time inputs keep their controllers here, for as long as the specimen lives.
class TimeInputs : public QWidget {
public:
    explicit TimeInputs(const VexoThemeData &theme) {
        auto *grid = new QGridLayout(this);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(theme.spacing().md);
        grid->setVerticalSpacing(theme.spacing().xs);
        const VexoTextStyle caption = theme.toolkitTheme().typography().caption;
        const auto add = [&](int row, const QString &text, VexoTextController &controller,
                             const QString &placeholder, bool endOfDay) {
            grid->addWidget(new TextLine(text, caption), row, 0, Qt::AlignVCenter);
            auto *input = new VexoTimeInput(
                {.controller = &controller, .placeholder = placeholder, .allowEndOfDay = endOfDay});
            input->setFixedWidth(96);
            grid->addWidget(input, row, 1);
        };
        start_.setText(QStringLiteral("09:30"));
        end_.setText(QStringLiteral("24:00"));
        add(0, QStringLiteral("Пусто"), empty_, QStringLiteral("ЧЧ:ММ"), false);
        add(1, QStringLiteral("С"), start_, QStringLiteral("С"), false);
        add(2, QStringLiteral("До, конец дня"), end_, QStringLiteral("До"), true);
    }

    // The inputs go first: they hold the controllers below.
    ~TimeInputs() override { qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly)); }

private:
    VexoTextController empty_;
    VexoTextController start_;
    VexoTextController end_;
};

QWidget *pickerButtons() {
    auto *panel = new PanelFill;
    const auto add = [&](PickerButton::Props props) {
        auto *button = new PickerButton(std::move(props));
        button->setFixedWidth(220);
        panel->column()->addWidget(button);
    };
    add({.label = QStringLiteral("Период"), .onPressed = [] {}, .icon = VexoIcon::calendar});
    add({.label = QStringLiteral("Период"),
         .valueText = QStringLiteral("05.03.2025 — 11.03.2025"),
         .onPressed = [] {},
         .icon = VexoIcon::calendar});
    add({.label = QStringLiteral("Очереди"), .valueText = QStringLiteral("Поддержка"), .onPressed = [] {}});
    add({.label = QStringLiteral("Операторы"),
         .valueText = QStringLiteral("Иванова Мария, Петров Сергей, Смирнова Анна, Кузнецов Дмитрий"),
         .onPressed = [] {}});
    return panel;
}

QWidget *textFilters() {
    auto *panel = new PanelFill;
    for (const QString &text : {QString(), QStringLiteral("4951234567")}) {
        auto *control = new TextFilterControl(
            {.field = ClientTextFilterField(QStringLiteral("phone"), QStringLiteral("Телефон"), 14),
             .text = text});
        control->setFixedWidth(220);
        panel->column()->addWidget(control);
    }
    return panel;
}

QWidget *flyoutPanel(const VexoThemeData &theme) {
    auto *content = new TextLine(QStringLiteral("Содержимое выбора"), theme.toolkitTheme().typography().body);
    return new VexoFlyoutPanel({.title = QStringLiteral("Период"), .content = content, .width = 240});
}

QWidget *menu(const VexoThemeData &theme) {
    // Entries built in place, as the status menu builds them (GCC at -O2 refuses the moves).
    std::vector<VexoMenuItem> items;
    items.reserve(5);
    const auto entry = [&items]() -> VexoMenuEntry & {
        return std::get<VexoMenuEntry>(items.emplace_back(std::in_place_type<VexoMenuEntry>));
    };
    const auto option = [&](OperatorWorkStatus status, bool selected, bool enabled) {
        const VexoUserStatusOption o = VexoOperatorStatusCatalog::userStatusOption(status, theme);
        VexoMenuEntry &item = entry();
        item.text = o.label;
        item.leading = [o] { return o.indicatorBuilder(12, nullptr); };
        item.selected = selected;
        item.enabled = enabled;
        item.key = QStringLiteral("vexo-user-status-") + o.name;
    };
    option(OperatorWorkStatus::available, true, true);
    option(OperatorWorkStatus::onBreak, false, true);
    option(OperatorWorkStatus::notDisturb, false, false);
    items.emplace_back(std::in_place_type<VexoMenuSeparator>);
    VexoMenuEntry &logout = entry();
    logout.text = QStringLiteral("Выйти");
    logout.leading = [] { return new VexoGlyph({.glyph = VexoIcon::signOut, .size = 14}); };
    logout.key = QStringLiteral("vexo-user-logout");
    return new VexoMenuFlyout({.items = std::move(items), .padding = {4, 2, 4, 2}});
}

VexoUserStatusMenu::Props statusProps(const VexoThemeData &theme, OperatorWorkStatus effective,
                                      OperatorWorkStatus selected) {
    return {.effectiveOption = VexoOperatorStatusCatalog::userStatusOption(effective, theme),
            .selectedOption = VexoOperatorStatusCatalog::userStatusOption(selected, theme),
            .options = VexoOperatorStatusCatalog::manualStatusOptions(theme),
            .onSelected = [](const VexoUserStatusOption &) {},
            .onLogout = [] {}};
}

QWidget *statusMenus(const VexoThemeData &theme) {
    auto *content = new QWidget;
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(theme.spacing().md);
    grid->setVerticalSpacing(theme.spacing().xs);
    const VexoTextStyle caption = theme.toolkitTheme().typography().caption;
    int row = 0;
    const auto add = [&](const QString &text, VexoUserStatusMenu::Props props) {
        grid->addWidget(new TextLine(text, caption), row, 0, Qt::AlignVCenter);
        grid->addWidget(new VexoUserStatusMenu(std::move(props)), row, 1, Qt::AlignRight | Qt::AlignVCenter);
        ++row;
    };
    add(QStringLiteral("Готов"),
        statusProps(theme, OperatorWorkStatus::available, OperatorWorkStatus::available));
    add(QStringLiteral("Вызов, выбран «Готов»"),
        statusProps(theme, OperatorWorkStatus::onCall, OperatorWorkStatus::available));
    auto pending = statusProps(theme, OperatorWorkStatus::available, OperatorWorkStatus::onBreak);
    pending.pending = true;
    add(QStringLiteral("Смена на «Перерыв»"), pending);
    auto disabled = statusProps(theme, OperatorWorkStatus::postProcessing, OperatorWorkStatus::available);
    disabled.enabled = false;
    add(QStringLiteral("Недоступно"), disabled);
    grid->addWidget(new VexoUserLogoutButton({.onPressed = [] {}}), row, 1, Qt::AlignRight);
    return content;
}

// Combo boxes whose items carry a status dot before the label: one chosen, one with its placeholder.
QWidget *leadingCombos(const VexoThemeData &theme) {
    const QList<VexoComboBox::Item> items{{QStringLiteral("available"), QStringLiteral("Готов")},
                                          {QStringLiteral("break"), QStringLiteral("Перерыв")},
                                          {QStringLiteral("offline"), QStringLiteral("Офлайн")}};
    const auto leading = [](const VexoComboBox::Item &item) -> QWidget * {
        const OperatorWorkStatus status =
            item.value == QLatin1String("available") ? OperatorWorkStatus::available
            : item.value == QLatin1String("break")   ? OperatorWorkStatus::onBreak
                                                     : OperatorWorkStatus::offline;
        return new VexoOperatorStatusIndicator({.status = status, .size = 10});
    };
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme.spacing().sm);
    for (const QString &selected : {QStringLiteral("break"), QString()}) {
        auto *combo = new VexoComboBox({.items = items,
                                        .selected = selected,
                                        .placeholder = QStringLiteral("Изменить статус"),
                                        .leading = leading});
        combo->setFixedWidth(200);
        column->addWidget(combo);
    }
    return content;
}

// The status menu in a title area with its menu open above it, as after a click; the menu is shown
// as it stands once its opening fade has ended.
std::unique_ptr<QWidget> openStatusMenu(const VexoThemeData &theme) {
    auto *content = new QWidget;
    content->setFixedSize(300, 190);
    auto *status = new VexoUserStatusMenu(
        statusProps(theme, OperatorWorkStatus::onCall, OperatorWorkStatus::available), content);
    status->resize(status->sizeHint());
    status->move(content->width() - status->width(), content->height() - status->height());
    auto frame = specimenFrame(theme, content);
    frame->setAttribute(Qt::WA_DontShowOnScreen);
    frame->show();
    status->click();
    if (auto *flyout =
            VexoOverlayLayer::of(frame.get()).findChild<QWidget *>(QStringLiteral("vexo-flyout"))) {
        if (QGraphicsEffect *fade = flyout->graphicsEffect()) fade->setEnabled(false);
    }
    return frame;
}

}  // namespace

std::vector<GallerySpecimen> filterSpecimens(const VexoThemeData &theme) {
    std::vector<GallerySpecimen> specimens;
    specimens.push_back({QStringLiteral("time_inputs"), specimenFrame(theme, new TimeInputs(theme))});
    specimens.push_back({QStringLiteral("picker_buttons"), specimenFrame(theme, pickerButtons())});
    specimens.push_back({QStringLiteral("text_filter"), specimenFrame(theme, textFilters())});
    specimens.push_back({QStringLiteral("flyout_panel"), specimenFrame(theme, flyoutPanel(theme))});
    specimens.push_back({QStringLiteral("menu"), specimenFrame(theme, menu(theme))});
    specimens.push_back({QStringLiteral("status_menu"), specimenFrame(theme, statusMenus(theme))});
    specimens.push_back({QStringLiteral("status_menu_open"), openStatusMenu(theme)});
    specimens.push_back({QStringLiteral("combo_leading"), specimenFrame(theme, leadingCombos(theme))});
    return specimens;
}

}  // namespace vexo::gallery
