#include "vexo_ui/controls/vexo_user_status_menu.h"

#include <QEnterEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_glyph.h"
#include "vexo_ui/controls/vexo_menu_flyout.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/controls/vexo_status_indicators.h"
#include "vexo_ui/foundation/vexo_callback.h"

namespace vexo {

VexoUserStatusMenu::VexoUserStatusMenu(Props props, QWidget *parent)
    : QAbstractButton(parent), props_(std::move(props)) {
    setObjectName(QStringLiteral("vexo-user-status"));
    setToolTip(QStringLiteral("Статус пользователя"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    mark_ = new VexoLayeredStatusIndicator({}, this);
    mark_->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(this, &QAbstractButton::clicked, this, [this] { openMenu(); });
    applyProps();
}

VexoUserStatusMenu::~VexoUserStatusMenu() = default;

void VexoUserStatusMenu::setProps(Props props) {
    props_ = std::move(props);
    applyProps();
}

void VexoUserStatusMenu::applyProps() {
    setAccessibleName(props_.effectiveOption.label);
    mark_->setProps({.outerColor = props_.selectedOption.color, .innerColor = props_.effectiveOption.color});
    if (props_.pending) {
        VexoProgressRing::Props ring{.size = style_.markSize,
                                     .stroke = style_.ringStroke,
                                     .color = props_.selectedOption.color,
                                     .trackColor = {},
                                     .key = QStringLiteral("vexo-user-status-pending-ring")};
        QColor track = theme_.data().colorScheme().background;
        track.setAlphaF(float(style_.ringTrackOpacity));
        ring.trackColor = track;
        if (!ring_) {
            ring_ = new VexoProgressRing(ring, this);
            ring_->setAttribute(Qt::WA_TransparentForMouseEvents);
            ring_->show();
        } else {
            ring_->setProps(ring);
        }
    } else if (ring_) {
        delete ring_;
        ring_ = nullptr;
    }
    updateGeometry();
    resizeEvent(nullptr);
    update();
}

std::optional<QColor> VexoUserStatusMenu::background() const {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    if (isDown()) return colors.borderStrong;
    if (hovered_) return colors.accentSoft;
    return std::nullopt;
}

QFont VexoUserStatusMenu::labelFont() const {
    return theme_.data().toolkitTheme().typography().caption.font();
}

int VexoUserStatusMenu::labelWidth() const {
    return int(std::ceil(QFontMetricsF(labelFont()).horizontalAdvance(props_.effectiveOption.label)));
}

int VexoUserStatusMenu::rowWidth() const {
    const int text = labelWidth();
    return std::clamp(text + style_.gap + style_.markSize, style_.minimumRowWidth, style_.maximumRowWidth);
}

QSize VexoUserStatusMenu::sizeHint() const {
    return {rowWidth() + 2 * style_.horizontalPadding, style_.height};
}

// The row sits at the end of the button; the mark at the row's end, the label just before it.
QRect VexoUserStatusMenu::markRect() const {
    const int right = width() - style_.horizontalPadding;
    return {right - style_.markSize, (height() - style_.markSize) / 2, style_.markSize, style_.markSize};
}

QRect VexoUserStatusMenu::labelRect() const {
    const QRect mark = markRect();
    const int room = std::max(
        0, std::min(rowWidth(), width() - 2 * style_.horizontalPadding) - style_.gap - style_.markSize);
    const int text = std::min(room, labelWidth());
    return {mark.left() - style_.gap - text, style_.verticalPadding, text,
            height() - 2 * style_.verticalPadding};
}

QString VexoUserStatusMenu::shownLabel() const {
    const int room = labelRect().width();
    if (room >= labelWidth()) return props_.effectiveOption.label;
    return QFontMetrics(labelFont()).elidedText(props_.effectiveOption.label, Qt::ElideRight, room);
}

bool VexoUserStatusMenu::event(QEvent *event) {
    if (theme_.refreshOn(event)) applyProps();
    return QAbstractButton::event(event);
}

void VexoUserStatusMenu::resizeEvent(QResizeEvent *) {
    mark_->setGeometry(markRect());
    if (ring_) ring_->setGeometry(markRect());
}

void VexoUserStatusMenu::enterEvent(QEnterEvent *event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void VexoUserStatusMenu::leaveEvent(QEvent *event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void VexoUserStatusMenu::paintEvent(QPaintEvent *) {
    const VexoThemeData &theme = theme_.data();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (const auto fill = background()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*fill);
        painter.drawRoundedRect(QRectF(rect()), style_.radius, style_.radius);
    }
    painter.setFont(labelFont());
    painter.setPen(theme.colorScheme().textPrimary);
    painter.drawText(labelRect(), Qt::AlignRight | Qt::AlignVCenter, shownLabel());
}

void VexoUserStatusMenu::openMenu() {
    if (!props_.enabled) return;
    flyout_
        .show<int>(this, [this] { return buildMenu(); },
                   {.placement = VexoFlyoutPlacement::topRight,
                    .barrier = true,
                    .transition = std::chrono::duration_cast<async::Duration>(style_.transition)})
        .then(alive_.guard([this, options = props_.options](const std::optional<int> &result) {
            if (!result) return;  // dismissed: nothing to report
            const async::Future<void> route = closingRoute_.value_or(flyout_.closed());
            route
                .then(alive_.guard([this, choice = *result, options] {
                    closingRoute_.reset();
                    if (isVisible()) report(choice, options);
                }))
                .ignore();
        }))
        .ignore();
}

QWidget *VexoUserStatusMenu::buildMenu() {
    // Each entry is built in its place in the list: GCC at -O2 mistakes moving a finished entry
    // into a variant for a read of uninitialised text and refuses the build.
    std::vector<VexoMenuItem> items;
    items.reserve(props_.options.size() + 2);
    const auto entry = [&items]() -> VexoMenuEntry & {
        return std::get<VexoMenuEntry>(items.emplace_back(std::in_place_type<VexoMenuEntry>));
    };
    for (int i = 0; i < int(props_.options.size()); ++i) {
        const VexoUserStatusOption &option = props_.options[i];
        const int size = style_.optionIconSize;
        VexoMenuEntry &item = entry();
        item.text = option.label;
        item.leading = [option, size]() -> QWidget * {
            if (option.indicatorBuilder)
                if (QWidget *indicator = option.indicatorBuilder(size, nullptr)) return indicator;
            return new VexoGlyph({.glyph = option.icon, .size = size, .color = option.color});
        };
        item.selected = option.name == props_.selectedOption.name;
        item.enabled = props_.enabled;
        item.key = QStringLiteral("vexo-user-status-") + option.name;
        item.onChosen = [this, i] { choose(i); };
    }
    items.emplace_back(std::in_place_type<VexoMenuSeparator>);
    const int logoutSize = style_.logoutGlyphSize;
    VexoMenuEntry &logout = entry();
    logout.text = QStringLiteral("Выйти");
    logout.leading = [logoutSize]() -> QWidget * {
        return new VexoGlyph({.glyph = VexoIcon::signOut, .size = logoutSize});
    };
    logout.key = QStringLiteral("vexo-user-logout");
    logout.onChosen = [this] { choose(logoutResult); };
    return new VexoMenuFlyout(
        {.items = std::move(items),
         .padding = QMargins(style_.menuPaddingHorizontal, style_.menuPaddingVertical,
                             style_.menuPaddingHorizontal, style_.menuPaddingVertical)});
}

void VexoUserStatusMenu::choose(int result) {
    closingRoute_ = flyout_.closed();
    flyout_.close(result);
}

void VexoUserStatusMenu::report(int result, const std::vector<VexoUserStatusOption> &options) {
    if (result == logoutResult) {
        invokeCallback(props_.onLogout);
    } else if (result >= 0 && result < int(options.size())) {
        invokeCallback(props_.onSelected, options[result]);
    }
}

VexoUserLogoutButton::VexoUserLogoutButton(Props props, QWidget *parent) : QWidget(parent) {
    const VexoUserStatusMenuStyle style;
    button_ =
        new VexoButton({.text = QStringLiteral("Выйти"),
                        .onPressed = std::move(props.onPressed),
                        .variant = VexoButtonVariant::ghost,
                        .leading = new VexoGlyph({.glyph = VexoIcon::signOut, .size = style.logoutGlyphSize}),
                        .expand = false,
                        .compact = true,
                        .height = style.logoutButtonHeight,
                        .key = QStringLiteral("vexo-user-logout-button")},
                       this);
    button_->setToolTip(QStringLiteral("Выйти из приложения"));
    button_->setGeometry(QRect(QPoint(0, 0), button_->sizeHint()));
    setFixedSize(button_->sizeHint());
}

QSize VexoUserLogoutButton::sizeHint() const {
    return button_->sizeHint();
}

void VexoUserLogoutButton::resizeEvent(QResizeEvent *) {
    button_->setGeometry(rect());
}

}  // namespace vexo
