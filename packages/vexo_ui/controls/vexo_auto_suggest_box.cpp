#include "vexo_ui/controls/vexo_auto_suggest_box.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/controls/vexo_text_lines.h"
#include "vexo_ui/foundation/vexo_callback.h"

namespace vexo {

namespace {

constexpr int kGap = 4;  // between the box and the list
constexpr int kRadius = 6;
constexpr int kInset = 4;       // inside the list's border
constexpr int kRowPadding = 8;  // around each row's content
constexpr int kMinRowHeight = 34;

// One suggestion: the owner's widget on the mark's colour when marked.
class SuggestionRow : public QWidget {
public:
    SuggestionRow(QWidget *content, std::function<void()> onPressed, QWidget *parent)
        : QWidget(parent), onPressed_(std::move(onPressed)) {
        setFocusPolicy(Qt::NoFocus);
        setMinimumHeight(kMinRowHeight);
        setCursor(Qt::PointingHandCursor);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(kRowPadding, kRowPadding / 2, kRowPadding, kRowPadding / 2);
        if (content != nullptr) {
            content->setParent(this);
            layout->addWidget(content);
        }
    }
    void setMarked(bool marked) {
        if (marked_ == marked) return;
        marked_ = marked;
        update();
    }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
            hovered_ = event->type() == QEvent::Enter;
            update();
        }
        return QWidget::event(event);
    }
    void mousePressEvent(QMouseEvent *event) override {
        event->accept();
        if (onPressed_) onPressed_();
    }
    void paintEvent(QPaintEvent *) override {
        if (!marked_ && !hovered_) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0, 1, 0, -1), 4, 4);
        painter.fillPath(path, theme_.data().colorScheme().surfaceHover);
    }

private:
    std::function<void()> onPressed_;
    bool marked_ = false;
    bool hovered_ = false;
    VexoThemeCache theme_{this};
};

// The text of an empty list, in the muted colour.
class EmptyText : public QWidget {
public:
    explicit EmptyText(QString text) : text_(std::move(text)) {
        setObjectName(VexoAutoSuggestBox::emptyKey);
        setMinimumHeight(kMinRowHeight - kRowPadding);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    QString text() const { return text_; }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setPen(theme_.data().colorScheme().textMuted);
        vexoDrawTextLines(painter, rect(), text_, theme_.data().toolkitTheme().typography().body.font(), 2);
    }

private:
    QString text_;
    VexoThemeCache theme_{this};
};

// The rows' scroll area: the list sets its height from the rows (placeList), so it asks for no
// minimum of its own; Qt's default minimum of a scroll area is taller than a short list.
class ListScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize minimumSizeHint() const override { return {0, 0}; }
};

}  // namespace

// The list on the window: a rounded surface with the rows in a scroll area, or the empty text.
class VexoAutoSuggestBox::List : public QWidget {
public:
    explicit List(QWidget *window) : QWidget(window) {
        setObjectName(listKey);
        setFocusPolicy(Qt::NoFocus);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(kInset, kInset, kInset, kInset);
        scroll_ = new ListScroll(this);
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setFocusPolicy(Qt::NoFocus);
        scroll_->viewport()->setFocusPolicy(Qt::NoFocus);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->setWidgetResizable(true);
        scroll_->viewport()->setAutoFillBackground(false);
        layout->addWidget(scroll_);
    }
    void fill(const Props &props, const std::function<void(int)> &choose) {
        rows_.clear();
        auto *content = new QWidget;
        content->setAutoFillBackground(false);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        if (props.itemCount <= 0) {
            auto *empty = new EmptyText(props.emptyText);
            empty->setAccessibleName(props.emptyText);
            auto *holder = new QWidget;
            auto *line = new QVBoxLayout(holder);
            line->setContentsMargins(kRowPadding, kRowPadding, kRowPadding, kRowPadding);
            line->addWidget(empty);
            column->addWidget(holder);
        }
        for (int index = 0; index < props.itemCount; ++index) {
            QWidget *built = props.itemBuilder ? props.itemBuilder(index) : nullptr;
            auto *row = new SuggestionRow(
                built, [choose, index] { choose(index); }, content);
            row->setObjectName(itemKeyPrefix + QString::number(index));
            column->addWidget(row);
            rows_.push_back(row);
        }
        column->addStretch(1);
        scroll_->setWidget(content);
        content->setAutoFillBackground(false);  // setWidget turns it on; the list's surface shows through
    }
    void mark(int index) {
        for (int i = 0; i < int(rows_.size()); ++i) rows_[i]->setMarked(i == index);
        if (index >= 0 && index < int(rows_.size())) scroll_->ensureWidgetVisible(rows_[index], 0, 0);
    }
    int contentHeight() const {
        const QWidget *content = scroll_->widget();
        return (content != nullptr ? content->sizeHint().height() : 0) + 2 * kInset;
    }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        const VexoColorScheme &colors = theme_.data().colorScheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
        painter.fillPath(path, colors.surface);
        painter.setPen(QPen(colors.border, 1));
        painter.drawPath(path);
    }

private:
    QScrollArea *scroll_;
    std::vector<SuggestionRow *> rows_;
    VexoThemeCache theme_{this};
};

VexoAutoSuggestBox::VexoAutoSuggestBox(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    if (!props_.key.isEmpty()) setObjectName(props_.key);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    input_ =
        new VexoTextInput({.controller = props_.controller != nullptr ? props_.controller : &ownController_,
                           .placeholder = props_.placeholder,
                           .semanticLabel = props_.semanticLabel,
                           .enabled = props_.enabled,
                           .onChanged =
                               [this](const QString &text) {
                                   openList();
                                   const auto onTextChanged = props_.onTextChanged;
                                   invokeCallback(onTextChanged, text);
                               }},
                          this);
    layout->addWidget(input_);
    if (QWidget *editor = input_->editor()) editor->installEventFilter(this);
}

VexoAutoSuggestBox::~VexoAutoSuggestBox() {
    if (list_) delete list_.data();
}

void VexoAutoSuggestBox::setProps(Props props) {
    props_ = std::move(props);
    if (!props_.key.isEmpty()) setObjectName(props_.key);
    VexoTextInput::Props input = input_->props();
    input.placeholder = props_.placeholder;
    input.semanticLabel = props_.semanticLabel;
    input.enabled = props_.enabled;
    input_->setProps(std::move(input));
    if (!props_.enabled) {
        closeList();
        return;
    }
    if (isListOpen()) rebuildList();
}

bool VexoAutoSuggestBox::isListOpen() const {
    return list_ != nullptr && list_->isVisible();
}

QWidget *VexoAutoSuggestBox::list() const {
    return list_.data();
}

QSize VexoAutoSuggestBox::sizeHint() const {
    return input_->sizeHint();
}

void VexoAutoSuggestBox::openList() {
    if (!props_.enabled || window() == this) return;
    if (!list_) list_ = new List(window());
    rebuildList();
    list_->show();
    list_->raise();
}

void VexoAutoSuggestBox::closeList() {
    marked_ = -1;
    if (list_) list_->hide();
}

void VexoAutoSuggestBox::rebuildList() {
    if (!list_) return;
    list_->fill(props_, [this](int index) { choose(index); });
    marked_ = std::min(marked_, props_.itemCount - 1);
    list_->mark(marked_);
    placeList();
}

void VexoAutoSuggestBox::placeList() {
    if (!list_) return;
    QWidget *window = list_->parentWidget();
    const QPoint below = mapTo(window, QPoint(0, height() + kGap));
    const int room = std::max(kMinRowHeight, window->height() - below.y() - kGap);
    const int height = std::min({list_->contentHeight(), props_.maxListHeight, room});
    list_->setGeometry(below.x(), below.y(), width(), height);
}

void VexoAutoSuggestBox::mark(int index) {
    marked_ = index;
    if (list_) list_->mark(index);
}

void VexoAutoSuggestBox::choose(int index) {
    if (index < 0 || index >= props_.itemCount) return;
    closeList();
    const auto onChosen = props_.onChosen;
    invokeCallback(onChosen, index);
}

bool VexoAutoSuggestBox::eventFilter(QObject *watched, QEvent *event) {
    if (watched != input_->editor()) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::KeyPress: {
            const auto *key = static_cast<QKeyEvent *>(event);
            switch (key->key()) {
                case Qt::Key_Down:
                    if (!isListOpen()) openList();
                    if (props_.itemCount > 0) mark(std::min(marked_ + 1, props_.itemCount - 1));
                    return true;
                case Qt::Key_Up:
                    if (isListOpen() && props_.itemCount > 0) mark(std::max(marked_ - 1, 0));
                    return true;
                case Qt::Key_Return:
                case Qt::Key_Enter:
                    if (isListOpen() && marked_ >= 0) {
                        choose(marked_);
                        return true;
                    }
                    break;
                case Qt::Key_Escape:
                    if (isListOpen()) {
                        closeList();
                        return true;
                    }
                    break;
                default:
                    break;
            }
            break;
        }
        case QEvent::FocusIn:
            if (!focused_) {
                focused_ = true;
                openList();
                const auto onFocusChanged = props_.onFocusChanged;
                invokeCallback(onFocusChanged, true);
            }
            break;
        case QEvent::FocusOut:
            if (focused_) {
                focused_ = false;
                closeList();
                const auto onFocusChanged = props_.onFocusChanged;
                invokeCallback(onFocusChanged, false);
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void VexoAutoSuggestBox::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (isListOpen()) placeList();
}

void VexoAutoSuggestBox::moveEvent(QMoveEvent *event) {
    QWidget::moveEvent(event);
    if (isListOpen()) placeList();
}

}  // namespace vexo
