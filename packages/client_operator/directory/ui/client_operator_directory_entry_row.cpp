#include "client_operator/directory/ui/client_operator_directory_entry_row.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <chrono>

#include "client_operator/directory/ui/client_operator_presence_dot.h"
#include "platform/async/scheduler.h"
#include "vexo_ui/controls/vexo_menu_flyout.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/foundation/vexo_callback.h"
#include "vexo_ui/foundation/vexo_text_style.h"

namespace vexo {

namespace {

const QString noNumber = QStringLiteral("—");

QFont sized(QFont font, int pixelSize) {
    font.setPixelSize(pixelSize);
    return font;
}

QString accessibleNameOf(const ClientOperatorDirectoryEntry *entry) {
    if (!entry) return {};
    if (!entry->number || entry->number->isEmpty()) return entry->title;
    return entry->title + QStringLiteral(", ") + *entry->number;
}

QAccessibleInterface *entryRowAccessible(const QString &, QObject *object);

}  // namespace

// Reads the row bound now on every question: pooled rows are re-bound as their list scrolls.
class ClientOperatorDirectoryEntryRowAccessible : public QAccessibleWidget {
public:
    explicit ClientOperatorDirectoryEntryRowAccessible(ClientOperatorDirectoryEntryRow *row)
        : QAccessibleWidget(row, QAccessible::ListItem) {}

    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Description) return QAccessibleWidget::text(kind);
        const auto &props = row()->props_;
        QStringList parts;
        if (!props.entry) return {};
        parts.append(row()->dot_->toolTip());
        if (props.showDepartmentPath && props.entry->departmentPath &&
            !props.entry->departmentPath->isEmpty())
            parts.append(*props.entry->departmentPath);
        parts.removeAll(QString());
        return parts.join(QStringLiteral(", "));
    }
    QStringList actionNames() const override {
        const auto &props = row()->props_;
        QStringList names;
        if (!props.entry) return names;
        if (props.entry->canCall() && props.actions.call) names.append(pressAction());
        if (!props.busy) names.append(showMenuAction());
        return names;
    }
    void doAction(const QString &action) override {
        if (!actionNames().contains(action)) return;
        ClientOperatorDirectoryEntryRow *target = row();
        if (action == pressAction()) {
            // As a double click: a click waiting for its interval does not preview after it.
            if (target->previewPending_) {
                target->previewPending_ = false;
                target->pendingPreview_.cancel();
            }
            target->call();
        } else if (action == showMenuAction()) {
            target->openMenu(
                QPoint(target->props_.indent + target->style_.entryBaseIndent, target->height() / 2));
        }
    }

private:
    ClientOperatorDirectoryEntryRow *row() const {
        return static_cast<ClientOperatorDirectoryEntryRow *>(widget());
    }
};

namespace {

QAccessibleInterface *entryRowAccessible(const QString &, QObject *object) {
    if (auto *row = qobject_cast<ClientOperatorDirectoryEntryRow *>(object))
        return new ClientOperatorDirectoryEntryRowAccessible(row);
    return nullptr;
}

}  // namespace

ClientOperatorDirectoryEntryRow::ClientOperatorDirectoryEntryRow(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    static const bool accessibleInstalled = (QAccessible::installFactory(entryRowAccessible), true);
    Q_UNUSED(accessibleInstalled);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(style_.rowExtent);
    dot_ = new ClientOperatorPresenceDot({}, this);
    ring_ = new VexoProgressRing(
        {.size = style_.ringSize, .stroke = 2, .key = "client-operator-directory-row-ring"}, this);
    ring_->hide();
    menuAnchor_ = new QWidget(this);
    menuAnchor_->setAttribute(Qt::WA_TransparentForMouseEvents);
    menuAnchor_->resize(1, 1);
    applyProps();
}

ClientOperatorDirectoryEntryRow::~ClientOperatorDirectoryEntryRow() = default;

void ClientOperatorDirectoryEntryRow::setProps(Props props) {
    const bool rebound = props.entry != props_.entry || props.key != props_.key;
    props_ = std::move(props);
    // A click waiting for its interval belongs to the entry it was made on.
    if (rebound && previewPending_) {
        previewPending_ = false;
        pendingPreview_.cancel();
    }
    applyProps();
}

void ClientOperatorDirectoryEntryRow::setMarks(bool hovered, bool menuOpen) {
    if (hovered == hovered_ && menuOpen == menuOpen_) return;
    hovered_ = hovered;
    menuOpen_ = menuOpen;
    update();
}

QString ClientOperatorDirectoryEntryRow::shownNumber() const {
    const auto &entry = props_.entry;
    return entry && entry->number && !entry->number->isEmpty() ? *entry->number : noNumber;
}

QSize ClientOperatorDirectoryEntryRow::sizeHint() const {
    return {320, style_.rowExtent};
}

void ClientOperatorDirectoryEntryRow::applyProps() {
    setObjectName(props_.key);
    const auto &entry = props_.entry;
    // Told only on a change: a re-bound row announces its new entry.
    if (const QString name = accessibleNameOf(entry.get()); name != accessibleName()) setAccessibleName(name);
    const bool groupNumber = entry && entry->kind == ClientOperatorDirectoryTargetKind::groupNumber;
    const bool blocked = !entry || entry->blocked || entry->placeholder;
    dot_->setProps({.presence = props_.presence, .groupNumber = groupNumber, .blocked = blocked});
    const bool acts = entry && (!entry->placeholder || entry->canCall());
    if (acts)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    ring_->setVisible(props_.busy);
    place();
    update();
}

void ClientOperatorDirectoryEntryRow::place() {
    const int left = props_.indent + style_.entryBaseIndent;
    dot_->move(left, (height() - style_.dotSize) / 2);
    ring_->move(width() - style_.rightPadding - style_.ringSize, (height() - style_.ringSize) / 2);
}

bool ClientOperatorDirectoryEntryRow::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    return QWidget::event(event);
}

void ClientOperatorDirectoryEntryRow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

void ClientOperatorDirectoryEntryRow::paintEvent(QPaintEvent *) {
    if (!props_.entry) return;
    const ClientOperatorDirectoryEntry &entry = *props_.entry;
    const VexoThemeData &theme = theme_.data();
    const VexoColorScheme &colors = theme.colorScheme();
    const auto &type = theme.toolkitTheme().typography();
    QPainter painter(this);
    if (isHighlighted()) painter.fillRect(rect(), colors.surfaceHover);

    int x = props_.indent + style_.entryBaseIndent + style_.dotSize + style_.gap;
    const bool hasNumber = entry.number && !entry.number->isEmpty();
    QFont fixed = sized(vexoFixedPitchFont(), type.body.pixelSize);
    painter.setFont(fixed);
    painter.setPen(hasNumber ? colors.textPrimary : colors.textMuted);
    const QRect numberBox(x, 0, style_.numberColumn, height());
    painter.drawText(numberBox, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(fixed).elidedText(shownNumber(), Qt::ElideRight, numberBox.width()));
    x += style_.numberColumn + style_.gap;

    int right = width() - style_.rightPadding;
    if (props_.busy) right -= style_.ringSize + style_.gap;
    const int textWidth = std::max(0, right - x);
    const QFont titleFont = type.body.font();
    const QFontMetrics titleMetrics(titleFont);
    const QString title = titleMetrics.elidedText(entry.title, Qt::ElideRight, textWidth);
    const QColor titleColor = entry.placeholder ? colors.textMuted : colors.textPrimary;
    const bool withPath =
        props_.showDepartmentPath && entry.departmentPath && !entry.departmentPath->isEmpty();
    painter.setPen(titleColor);
    painter.setFont(titleFont);
    if (!withPath) {
        painter.drawText(QRect(x, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, title);
        return;
    }
    const QFont pathFont = sized(type.caption.font(), style_.pathPixelSize);
    const QFontMetrics pathMetrics(pathFont);
    const int block = titleMetrics.height() + pathMetrics.height();
    const int top = (height() - block) / 2;
    painter.drawText(QRect(x, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     title);
    painter.setFont(pathFont);
    painter.setPen(colors.textMuted);
    painter.drawText(QRect(x, top + titleMetrics.height(), textWidth, pathMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     pathMetrics.elidedText(*entry.departmentPath, Qt::ElideRight, textWidth));
}

void ClientOperatorDirectoryEntryRow::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !props_.entry) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    // A second press inside the interval is the double click, whichever event Qt makes of it.
    if (previewPending_) {
        previewPending_ = false;
        pendingPreview_.cancel();
        secondPressCalled_ = true;
        call();
        return;
    }
    secondPressCalled_ = false;
    if (props_.entry->placeholder) return;
    if (!props_.entry->canCall()) {
        preview();
        return;
    }
    previewPending_ = true;
    const auto interval =
        std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    pendingPreview_ = async::Scheduler::current().schedule(interval, [this] {
        previewPending_ = false;
        preview();
    });
}

void ClientOperatorDirectoryEntryRow::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !props_.entry) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    if (secondPressCalled_) {
        secondPressCalled_ = false;
        return;
    }
    if (previewPending_) {
        previewPending_ = false;
        pendingPreview_.cancel();
    }
    call();
}

void ClientOperatorDirectoryEntryRow::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::RightButton && props_.entry) {
        event->accept();
        if (!props_.busy) openMenu(event->position().toPoint());
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ClientOperatorDirectoryEntryRow::enterEvent(QEnterEvent *event) {
    QWidget::enterEvent(event);
    if (hovered_) return;
    hovered_ = true;
    update();
    tellMarks();
}

void ClientOperatorDirectoryEntryRow::leaveEvent(QEvent *event) {
    QWidget::leaveEvent(event);
    if (!hovered_) return;
    hovered_ = false;
    update();
    tellMarks();
}

void ClientOperatorDirectoryEntryRow::tellMarks() {
    if (marksChanged_) marksChanged_(props_.key, hovered_, menuOpen_);
}

void ClientOperatorDirectoryEntryRow::preview() {
    if (!props_.entry || props_.entry->placeholder || !props_.actions.preview) return;
    // What the action does may re-bind this row: it runs on copies.
    const auto preview = props_.actions.preview;
    invokeCallback(preview, ClientOperatorDirectoryTarget::of(*props_.entry));
}

void ClientOperatorDirectoryEntryRow::call() {
    if (!props_.entry || !props_.entry->canCall() || !props_.actions.call) return;
    const ClientOperatorDirectoryTarget target = ClientOperatorDirectoryTarget::of(*props_.entry);
    const auto call = props_.actions.call;
    invokeCallback([&] { call(target).ignore(); });
}

void ClientOperatorDirectoryEntryRow::setMenuOpen(bool open) {
    if (open == menuOpen_) return;
    menuOpen_ = open;
    update();
    tellMarks();
}

std::vector<VexoMenuItem> ClientOperatorDirectoryEntryRow::menuItems() {
    std::vector<VexoMenuItem> items;
    if (!props_.entry) return items;
    // What the menu offers, and what its items act on, are fixed as it opens.
    const ClientOperatorDirectoryEntryPointer entry = props_.entry;
    const bool isFavorite = props_.isFavorite;
    const bool listenIn =
        props_.canListenIn && entry->kind == ClientOperatorDirectoryTargetKind::user && !entry->placeholder;
    const ClientOperatorDirectoryActions actions = props_.actions;
    const auto onFavoriteChanged = props_.onFavoriteChanged;
    QPointer<ClientOperatorDirectoryEntryRow> self(this);
    auto closeThen = [self](std::function<void()> act) {
        return [self, act = std::move(act)] {
            if (self) self->menu_.dismiss();
            act();
        };
    };
    items.reserve(4);
    VexoMenuEntry &favorite = appendMenuEntry(items);
    favorite.text =
        isFavorite ? QStringLiteral("Удалить из избранного") : QStringLiteral("Добавить в избранное");
    favorite.key = QStringLiteral("client-operator-directory-menu-favorite");
    favorite.onChosen = closeThen([onFavoriteChanged, isFavorite] {
        if (onFavoriteChanged) onFavoriteChanged(!isFavorite);
    });
    if (entry->canCall()) {
        appendMenuSeparator(items);
        VexoMenuEntry &call = appendMenuEntry(items);
        call.text = QStringLiteral("Позвонить");
        call.key = QStringLiteral("client-operator-directory-menu-call");
        call.onChosen = closeThen([actions, entry] {
            if (actions.call) actions.call(ClientOperatorDirectoryTarget::of(*entry)).ignore();
        });
    }
    if (listenIn) {
        VexoMenuEntry &join = appendMenuEntry(items);
        join.text = QStringLiteral("Подключиться к разговору");
        join.key = QStringLiteral("client-operator-directory-menu-listen-in");
        join.onChosen = closeThen([actions, entry] {
            if (actions.listenIn) actions.listenIn(ClientOperatorDirectoryTarget::of(*entry)).ignore();
        });
    }
    return items;
}

VexoMenuFlyout *ClientOperatorDirectoryEntryRow::makeMenu() {
    return new VexoMenuFlyout({.items = menuItems(),
                               .padding = {4, 4, 4, 4},
                               .key = QStringLiteral("client-operator-directory-menu")});
}

void ClientOperatorDirectoryEntryRow::openMenu(QPoint at) {
    // A one-pixel anchor whose flyout, placed below it past the flyout's gap, starts at the offset.
    const int gap = VexoFlyoutStyle{}.anchorGap;
    menuAnchor_->move(at + QPoint(style_.menuOffset, style_.menuOffset - gap - 1));
    menuAnchor_->show();
    setMenuOpen(true);
    QPointer<ClientOperatorDirectoryEntryRow> self(this);
    std::vector<VexoMenuItem> items = menuItems();
    auto builder = [items]() -> QWidget * {
        return new VexoMenuFlyout({.items = items,
                                   .padding = {4, 4, 4, 4},
                                   .key = QStringLiteral("client-operator-directory-menu")});
    };
    menu_
        .show<bool>(
            menuAnchor_, builder,
            {.placement = VexoFlyoutPlacement::bottomLeft, .barrier = true, .transition = async::Duration(0)})
        .then([self, key = props_.key](const std::optional<bool> &) {
            if (!self) return;
            // The row may have been bound to another entry meanwhile: the mark is the opener's.
            if (self->props_.key == key) {
                self->setMenuOpen(false);
            } else if (self->marksChanged_) {
                self->marksChanged_(key, false, false);
            }
        })
        .ignore();
}

}  // namespace vexo
