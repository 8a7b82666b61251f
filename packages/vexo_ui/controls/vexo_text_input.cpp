#include "vexo_ui/controls/vexo_text_input.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <algorithm>

#include "vexo_ui/foundation/vexo_callback.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/foundation/vexo_toolkit_style.h"

namespace vexo {

namespace {

// QLineEdit keeps this much room between its edge and its text, and its cursor rectangle starts this
// far left of the caret's position: both are Qt's own numbers.
constexpr int kLineEditTextMargin = 2;
constexpr int kLineEditCursorRectLead = 5;

void paintCaret(QWidget *on, const QRect &rect, const QColor &color, int radius) {
    QPainter painter(on);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect), radius, radius);
    painter.fillPath(path, color);
}

// An edit is the old text with one range replaced: the longest common prefix and suffix bound it.
struct Replacement {
    int start;        // where the replaced range starts, in both texts
    int insertedEnd;  // where the inserted text ends in the new text
};

Replacement replacementBetween(const QString &before, const QString &after) {
    const int limit = static_cast<int>(std::min(before.size(), after.size()));
    int prefix = 0;
    while (prefix < limit && before[prefix] == after[prefix]) ++prefix;
    int suffix = 0;
    while (suffix < limit - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    // A prefix or suffix must not split a surrogate pair.
    if (prefix > 0 && after[prefix - 1].isHighSurrogate()) --prefix;
    if (suffix > 0 && after[after.size() - suffix].isLowSurrogate()) --suffix;
    return {prefix, static_cast<int>(after.size()) - suffix};
}

// The first `count` user-perceived characters of `text`.
QString leadingCharacters(const QString &text, int count) {
    if (count <= 0) return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (finder.toNextBoundary() != -1) {
        if (++seen == count) return text.left(finder.position());
    }
    return text;
}

}  // namespace

Qt::InputMethodHints vexoInputMethodHints(VexoKeyboardType type) {
    switch (type) {
        case VexoKeyboardType::text:
        case VexoKeyboardType::name:
            return Qt::ImhNone;
        case VexoKeyboardType::multiline:
            return Qt::ImhMultiLine;
        case VexoKeyboardType::number:
            return Qt::ImhDigitsOnly;
        case VexoKeyboardType::phone:
            return Qt::ImhDialableCharactersOnly;
        case VexoKeyboardType::datetime:
            return Qt::ImhDate | Qt::ImhTime;
        case VexoKeyboardType::emailAddress:
            return Qt::ImhEmailCharactersOnly;
        case VexoKeyboardType::url:
            return Qt::ImhUrlCharactersOnly;
        case VexoKeyboardType::visiblePassword:
            return Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
    }
    return Qt::ImhNone;
}

int userPerceivedLength(const QString &text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1) ++count;
    return count;
}

VexoTextValue limitLength(const VexoTextValue &oldValue, const VexoTextValue &newValue, int maxLength) {
    if (userPerceivedLength(newValue.text) <= maxLength) return newValue;
    const Replacement edit = replacementBetween(oldValue.text, newValue.text);
    const QString head = newValue.text.left(edit.start);
    const QString tail = newValue.text.mid(edit.insertedEnd);
    const QString inserted = newValue.text.mid(edit.start, edit.insertedEnd - edit.start);
    const int room = maxLength - userPerceivedLength(head + tail);
    QString text = head + leadingCharacters(inserted, room) + tail;
    int caret = static_cast<int>(text.size() - tail.size());
    // What was there before the edit may already be longer than the limit (an owner set it).
    if (userPerceivedLength(text) > maxLength) {
        text = leadingCharacters(text, maxLength);
        caret = std::min(caret, static_cast<int>(text.size()));
    }
    return {text, {caret, caret}};
}

class VexoTextInput::LineEditor : public QLineEdit {
public:
    explicit LineEditor(VexoTextInput *owner) : QLineEdit(owner), owner_(owner) {
        setFrame(false);
        setProperty(VexoToolkitStyle::ownCaretProperty, true);
        setStyle(vexoToolkitStyle());
    }
    QRect caretRect() const {
        const QRect qt = cursorRect();
        return {qt.left() + kLineEditCursorRectLead, qt.top(), owner_->style_.caretWidth, qt.height() - 1};
    }
    void detach() { owner_ = nullptr; }

protected:
    void paintEvent(QPaintEvent *event) override {
        QLineEdit::paintEvent(event);
        if (owner_ != nullptr && owner_->caretShown()) {
            paintCaret(this, caretRect(), owner_->theme_.data().colorScheme().accent,
                       owner_->style_.caretRadius);
        }
    }
    void focusInEvent(QFocusEvent *event) override {
        QLineEdit::focusInEvent(event);
        if (owner_ != nullptr) owner_->editorFocusIn(event->reason());
    }
    void focusOutEvent(QFocusEvent *event) override {
        QLineEdit::focusOutEvent(event);
        if (owner_ != nullptr) owner_->editorFocusOut(event->reason());
    }

private:
    VexoTextInput *owner_;
};

class VexoTextInput::PlainEditor : public QPlainTextEdit {
public:
    explicit PlainEditor(VexoTextInput *owner) : QPlainTextEdit(owner), owner_(owner) {
        setFrameShape(QFrame::NoFrame);
        setProperty(VexoToolkitStyle::ownCaretProperty, true);
        setStyle(vexoToolkitStyle());
        // A text document asks the style without naming its widget, so the width is handed over here.
        setCursorWidth(style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this));
        viewport()->setAutoFillBackground(false);
        document()->setDocumentMargin(0);
        setTabChangesFocus(true);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    QRect caretRect() const {
        const QRect qt = cursorRect();
        return {qt.left(), qt.top(), owner_->style_.caretWidth, qt.height()};
    }
    void detach() { owner_ = nullptr; }
    QSize minimumSizeHint() const override { return {0, 0}; }
    // Room above the lines, so that the block of maxLines lines stands in the middle of the box.
    void setTopMargin(int top) { setViewportMargins(0, top, 0, 0); }

protected:
    void paintEvent(QPaintEvent *event) override {
        QPlainTextEdit::paintEvent(event);
        if (owner_ != nullptr && owner_->caretShown()) {
            paintCaret(viewport(), caretRect(), owner_->theme_.data().colorScheme().accent,
                       owner_->style_.caretRadius);
        }
    }
    void focusInEvent(QFocusEvent *event) override {
        QPlainTextEdit::focusInEvent(event);
        if (owner_ != nullptr) owner_->editorFocusIn(event->reason());
    }
    void focusOutEvent(QFocusEvent *event) override {
        QPlainTextEdit::focusOutEvent(event);
        if (owner_ != nullptr) owner_->editorFocusOut(event->reason());
    }

private:
    VexoTextInput *owner_;
};

VexoTextInput::VexoTextInput(Props props, QWidget *parent) : QWidget(parent), props_(std::move(props)) {
    setAttribute(Qt::WA_Hover);
    applyProps(nullptr);
}

VexoTextInput::~VexoTextInput() {
    setTapFilter(false);
    // A focused editor loses its focus only when QWidget's destructor deletes it, after this object's
    // members are gone: from here on it has nobody to tell. Its signals neither: the focus loss ends
    // a selection, which would reach a controller that may already be gone with the owner.
    if (auto *line = dynamic_cast<LineEditor *>(editor_)) line->detach();
    if (auto *plain = dynamic_cast<PlainEditor *>(editor_)) plain->detach();
    if (editor_ != nullptr) QObject::disconnect(editor_, nullptr, this, nullptr);
}

void VexoTextInput::setProps(Props props) {
    const Props previous = std::exchange(props_, std::move(props));
    applyProps(&previous);
}

VexoTextController &VexoTextInput::controller() const {
    return *controller_;
}

void VexoTextInput::applyProps(const Props *previous) {
    setObjectName(props_.key);
    const bool multiLine = props_.maxLines != 1;
    if (editor_ == nullptr || multiLine != multiLine_) {
        multiLine_ = multiLine;
        createEditor();
    }
    bindController();

    const QString label = props_.semanticLabel.isEmpty() ? props_.placeholder : props_.semanticLabel;
    editor_->setAccessibleName(label);
    editor_->setEnabled(props_.enabled);
    const Qt::CursorShape pointer = props_.enabled ? Qt::IBeamCursor : Qt::ArrowCursor;
    setCursor(pointer);
    editor_->setCursor(pointer);
    const VexoKeyboardType keyboard =
        props_.keyboardType.value_or(multiLine_ ? VexoKeyboardType::multiline : VexoKeyboardType::text);
    Qt::InputMethodHints hints = vexoInputMethodHints(keyboard);
    if (props_.obscureText) {
        hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText;
    }
    if (auto *line = qobject_cast<QLineEdit *>(editor_)) {
        line->setPlaceholderText(props_.placeholder);
        line->setEchoMode(props_.obscureText ? QLineEdit::Password : QLineEdit::Normal);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(editor_)) {
        plain->setPlaceholderText(props_.placeholder);
        plain->viewport()->setCursor(pointer);
    }
    editor_->setInputMethodHints(hints);

    for (QWidget *part : {props_.prefixIcon, props_.suffix}) {
        if (part == nullptr) continue;
        if (part->parent() != this) part->setParent(this);
        part->show();
    }
    if (previous != nullptr) {
        for (QWidget *old : {previous->prefixIcon, previous->suffix}) {
            if (old != nullptr && old != props_.prefixIcon && old != props_.suffix) old->deleteLater();
        }
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    updateGeometry();
    applyTheme();
    layoutParts();
    update();
}

void VexoTextInput::createEditor() {
    if (editor_ != nullptr) {
        // The old editor may be the sender of the signal that led here.
        editor_->hide();
        editor_->deleteLater();
        focused_ = false;
    }
    appliedTheme_ = nullptr;
    if (multiLine_) {
        auto *plain = new PlainEditor(this);
        connect(plain, &QPlainTextEdit::textChanged, this, [this] { editorEdited(); });
        connect(plain, &QPlainTextEdit::cursorPositionChanged, this, [this] { editorSelectionChanged(); });
        connect(plain, &QPlainTextEdit::selectionChanged, this, [this] { editorSelectionChanged(); });
        editor_ = plain;
    } else {
        auto *line = new LineEditor(this);
        // textChanged, not textEdited: text set from outside the keyboard (an assistive tool's
        // editable-text interface, an input method's commit through setText) emits no textEdited and
        // must reach the controller all the same; our own writes are held off by writing_.
        connect(line, &QLineEdit::textChanged, this, [this] { editorEdited(); });
        connect(line, &QLineEdit::cursorPositionChanged, this, [this] { editorSelectionChanged(); });
        connect(line, &QLineEdit::selectionChanged, this, [this] { editorSelectionChanged(); });
        connect(line, &QLineEdit::returnPressed, this, [this] { returnPressed(); });
        editor_ = line;
    }
    setFocusProxy(editor_);
    editor_->show();
    // The new editor shows what the controller holds.
    if (controller_ != nullptr) {
        value_ = controller_->value();
        writeEditor(value_);
    }
}

void VexoTextInput::bindController() {
    VexoTextController *next = props_.controller;
    if (next == nullptr) {
        if (!ownController_) ownController_ = std::make_unique<VexoTextController>();
        next = ownController_.get();
    }
    if (next == controller_) return;
    controller_ = next;
    controllerSubscription_ =
        controller_->changes().listen([this](const VexoTextValue &value) { controllerChanged(value); });
    value_ = controller_->value();
    writeEditor(value_);
}

void VexoTextInput::applyTheme() {
    const VexoThemeData &theme = theme_.data();
    if (&theme == appliedTheme_ || editor_ == nullptr) return;
    appliedTheme_ = &theme;
    const VexoColorScheme &colors = theme.colorScheme();
    const VexoTextStyle &text = theme.toolkitTheme().typography().bodyLarge;
    QPalette palette = editor_->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Text,
                         group == QPalette::Disabled ? colors.textDisabled : colors.textPrimary);
        palette.setColor(group, QPalette::PlaceholderText, colors.textMuted);
        palette.setColor(group, QPalette::Base, style_.editorBackground);
    }
    editor_->setPalette(palette);
    editor_->setFont(text.font());
    layoutParts();
}

QRect VexoTextInput::prefixBox() const {
    return {0, 0, style_.affixBoxWidth, height()};
}

QRect VexoTextInput::suffixBox() const {
    return {width() - style_.affixBoxWidth, 0, style_.affixBoxWidth, height()};
}

void VexoTextInput::layoutParts() {
    if (editor_ == nullptr) return;
    const bool prefix = props_.prefixIcon != nullptr || props_.prefixGlyph.has_value();
    const int left = prefix ? style_.affixBoxWidth : style_.horizontalPadding;
    const int right = props_.suffix != nullptr ? style_.affixBoxWidth : style_.horizontalPadding;
    const int border = style_.borderWidth;
    const int innerHeight = std::max(0, height() - 2 * border);
    const int width = std::max(0, this->width() - left - right);
    if (multiLine_) {
        const int lines = std::max(1, props_.maxLines);
        const int block = lines * QFontMetrics(editor_->font()).lineSpacing();
        static_cast<PlainEditor *>(editor_)->setTopMargin(std::max(0, (innerHeight - block) / 2));
        editor_->setGeometry(left, border, width, innerHeight);
    } else {
        editor_->setGeometry(left - kLineEditTextMargin, border, width + 2 * kLineEditTextMargin,
                             innerHeight);
    }
    const auto centre = [](QWidget *part, const QRect &box) {
        const QSize hint = part->sizeHint().boundedTo(box.size());
        part->setGeometry(box.x() + (box.width() - hint.width()) / 2,
                          box.y() + (box.height() - hint.height()) / 2, hint.width(), hint.height());
    };
    if (props_.prefixIcon != nullptr) centre(props_.prefixIcon, prefixBox());
    if (props_.suffix != nullptr) centre(props_.suffix, suffixBox());
}

VexoTextValue VexoTextInput::editorValue() const {
    if (auto *line = qobject_cast<const QLineEdit *>(editor_)) {
        const int caret = line->cursorPosition();
        if (!line->hasSelectedText()) return {line->text(), {caret, caret}};
        const int start = line->selectionStart();
        const int end = line->selectionEnd();
        return {line->text(), {caret == start ? end : start, caret}};
    }
    const auto *plain = static_cast<const QPlainTextEdit *>(editor_);
    const QTextCursor cursor = plain->textCursor();
    return {plain->toPlainText(), {cursor.anchor(), cursor.position()}};
}

void VexoTextInput::writeEditor(const VexoTextValue &value) {
    if (editor_ == nullptr) return;
    const bool wasWriting = std::exchange(writing_, true);
    if (auto *line = qobject_cast<QLineEdit *>(editor_)) {
        if (line->text() != value.text) line->setText(value.text);
        if (value.selection.isCollapsed()) {
            line->setCursorPosition(value.selection.extent);
        } else {
            line->setSelection(value.selection.base, value.selection.extent - value.selection.base);
        }
    } else {
        auto *plain = static_cast<QPlainTextEdit *>(editor_);
        if (plain->toPlainText() != value.text) plain->setPlainText(value.text);
        QTextCursor cursor = plain->textCursor();
        cursor.setPosition(value.selection.base);
        cursor.setPosition(value.selection.extent, QTextCursor::KeepAnchor);
        plain->setTextCursor(cursor);
    }
    writing_ = wasWriting;
}

void VexoTextInput::editorEdited() {
    if (writing_) return;
    const VexoTextValue old = value_;
    const VexoTextValue edited = editorValue();
    VexoTextValue result = edited;
    try {
        for (const VexoTextInputFormatter &formatter : props_.inputFormatters)
            result = formatter(old, result);
    } catch (...) {
        detail::reportCallbackError(std::current_exception());
        result = old;  // a formatter that fails refuses the edit
    }
    if (props_.maxLength) result = limitLength(old, result, *props_.maxLength);
    const int length = static_cast<int>(result.text.size());
    result.selection.base = std::clamp(result.selection.base, 0, length);
    result.selection.extent = std::clamp(result.selection.extent, 0, length);
    if (result != edited) writeEditor(result);
    value_ = result;
    restartCaretBlink();
    const QPointer<VexoTextInput> alive(this);
    controller_->setValue(result);
    if (alive.isNull() || result.text == old.text) return;
    const auto onChanged = props_.onChanged;
    invokeCallback(onChanged, result.text);
}

void VexoTextInput::editorSelectionChanged() {
    if (writing_ || editor_ == nullptr) return;
    const VexoTextValue now = editorValue();
    // A change of text reports its selection with it.
    if (now.text != value_.text) return;
    restartCaretBlink();
    if (now.selection == value_.selection) return;
    value_.selection = now.selection;
    controller_->setSelection(now.selection);
}

void VexoTextInput::controllerChanged(const VexoTextValue &value) {
    if (value == value_) return;
    value_ = value;
    writeEditor(value);
    update();
}

void VexoTextInput::returnPressed() {
    if (multiLine_) return;
    const QPointer<VexoTextInput> alive(this);
    const auto onEditingComplete = props_.onEditingComplete;
    const auto onSubmitted = props_.onSubmitted;
    const auto action = props_.textInputAction;
    invokeCallback(onEditingComplete);
    if (alive.isNull()) return;
    invokeCallback(onSubmitted, value_.text);
    if (alive.isNull()) return;
    if (action == VexoTextInputAction::next && focused_) focusNextPrevChild(true);
}

void VexoTextInput::editorFocusIn(Qt::FocusReason) {
    focused_ = true;
    setTapFilter(true);
    restartCaretBlink();
    update();
}

void VexoTextInput::editorFocusOut(Qt::FocusReason reason) {
    focused_ = false;
    caretBlink_.cancel();
    // A press elsewhere moves the focus before the press itself is delivered; the filter stays for
    // that press, which is a tap outside too.
    if (reason != Qt::MouseFocusReason) setTapFilter(false);
    update();
    editor_->update();
}

void VexoTextInput::setTapFilter(bool installed) {
    if (installed == tapFilterInstalled_) return;
    tapFilterInstalled_ = installed;
    if (qApp == nullptr) return;
    if (installed) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
    }
}

bool VexoTextInput::contains(const QObject *object) const {
    if (!object->isWidgetType()) return false;
    const auto *widget = static_cast<const QWidget *>(object);
    return widget == this || isAncestorOf(widget);
}

bool VexoTextInput::eventFilter(QObject *watched, QEvent *event) {
    if (tapFilterInstalled_ && watched->isWidgetType()) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::TouchBegin:
                tapFilterSaw(watched, event);
                break;
            case QEvent::Wheel:
            case QEvent::KeyPress:
                // The focus went away by something other than a press.
                if (!focused_) setTapFilter(false);
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void VexoTextInput::tapFilterSaw(QObject *watched, QEvent *event) {
    // A press that the widget under it ignores travels on to its parents; only the first delivery
    // says where the pointer went down.
    const ulong timestamp = static_cast<QInputEvent *>(event)->timestamp();
    if (lastTapTimestamp_ == timestamp && lastTapTarget_ != nullptr &&
        static_cast<QWidget *>(watched)->isAncestorOf(lastTapTarget_)) {
        return;
    }
    lastTapTimestamp_ = timestamp;
    lastTapTarget_ = static_cast<QWidget *>(watched);
    const bool outside = !contains(watched);
    if (!focused_) setTapFilter(false);
    if (!outside) return;
    const auto onTapOutside = props_.onTapOutside;
    invokeCallback(onTapOutside);
}

void VexoTextInput::restartCaretBlink() {
    caretOn_ = true;
    if (editor_ != nullptr) editor_->update();
    if (!focused_) {
        caretBlink_.cancel();
        return;
    }
    async::Scheduler *scheduler = async::Scheduler::currentOrNull();
    if (scheduler == nullptr) return;
    caretBlink_ = scheduler->schedulePeriodic(style_.caretBlink, [this] { caretBlinkTick(); });
}

void VexoTextInput::caretBlinkTick() {
    caretOn_ = !caretOn_;
    if (editor_ != nullptr) editor_->update();
}

QRect VexoTextInput::editorCaretRect() const {
    if (auto *line = dynamic_cast<const LineEditor *>(editor_)) return line->caretRect();
    if (auto *plain = dynamic_cast<const PlainEditor *>(editor_)) {
        return plain->caretRect().translated(plain->viewport()->mapTo(plain, QPoint(0, 0)));
    }
    return {};
}

QRect VexoTextInput::caretRect() const {
    if (!caretShown()) return {};
    return editorCaretRect().translated(editor_->pos());
}

QColor VexoTextInput::borderColor() const {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    if (focused_) return colors.accent;
    if (hovered_) return colors.borderStrong;
    return colors.border;
}

QColor VexoTextInput::fillColor() const {
    const VexoThemeData &theme = theme_.data();
    if (!props_.enabled) return theme.colorScheme().surfaceSunken;
    return theme.brightness() == VexoBrightness::light ? style_.lightFill : theme.colorScheme().surface;
}

QSize VexoTextInput::sizeHint() const {
    return {style_.defaultWidth, boxHeight()};
}

QSize VexoTextInput::minimumSizeHint() const {
    const bool prefix = props_.prefixIcon != nullptr || props_.prefixGlyph.has_value();
    const int left = prefix ? style_.affixBoxWidth : style_.horizontalPadding;
    const int right = props_.suffix != nullptr ? style_.affixBoxWidth : style_.horizontalPadding;
    return {left + right, boxHeight()};
}

bool VexoTextInput::event(QEvent *event) {
    if (theme_.refreshOn(event)) {
        applyTheme();
        update();
    }
    return QWidget::event(event);
}

void VexoTextInput::paintEvent(QPaintEvent *) {
    applyTheme();  // the theme is resolved where the input stands now
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal half = style_.borderWidth / 2.0;
    const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
    QPainterPath shape;
    shape.addRoundedRect(box, style_.radius - half, style_.radius - half);
    painter.fillPath(shape, fillColor());
    painter.setPen(QPen(borderColor(), style_.borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    if (props_.prefixIcon == nullptr && props_.prefixGlyph) {
        VexoIcon::paint(painter, prefixBox(), *props_.prefixGlyph, style_.prefixIconSize,
                        theme_.data().colorScheme().textMuted);
    }
}

void VexoTextInput::resizeEvent(QResizeEvent *) {
    layoutParts();
}

void VexoTextInput::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (props_.autofocus && !autofocused_) {
        autofocused_ = true;
        editor_->setFocus(Qt::OtherFocusReason);
    }
}

void VexoTextInput::enterEvent(QEnterEvent *event) {
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void VexoTextInput::leaveEvent(QEvent *event) {
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

}  // namespace vexo
