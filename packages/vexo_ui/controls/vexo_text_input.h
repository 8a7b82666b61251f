#pragma once

// VexoTextInput: the program's single- or multi-line text field. It paints its own box (border by
// focus, then hover; fill by theme and enabled state) around a frameless, transparent QLineEdit
// (maxLines 1) or QPlainTextEdit, and draws the caret itself in the theme's accent, since Qt cannot
// colour its own.
//   - Text and selection live in a VexoTextController: the owner's, or one of the input's own.
//     A user's edit passes the input formatters, then the length limit, and the result is what the
//     editor shows, what the controller holds and what onChanged receives. maxLength counts
//     user-perceived characters; a paste is cut to the room that is left.
//   - onEditingComplete, then onSubmitted, fire on Enter in a single-line input only, never when the
//     focus leaves it; with the "next" action the focus then moves on.
//   - onTapOutside fires for a pointer press outside the input while it has the focus (the press
//     that takes the focus away included).
//   - The keyboard type becomes the editor's input-method hints. autocorrect, enableSuggestions and
//     autofillHints are kept for the owner and change nothing on the desktop.
// The owner's controller must outlive the input. Callbacks run through invokeCallback().
//
//     auto *search = new VexoTextInput({.controller = &query_, .placeholder = "Поиск",
//                                       .prefixGlyph = VexoIcon::search,
//                                       .onChanged = [this](const QString &text) { filter(text); }});

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/async/scheduler.h"
#include "platform/async/stream.h"
#include "vexo_ui/controls/vexo_text_controller.h"
#include "vexo_ui/controls/vexo_text_input_style.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

enum class VexoKeyboardType {
    text,
    multiline,
    number,
    phone,
    datetime,
    emailAddress,
    url,
    visiblePassword,
    name
};
// What the editor tells the input method for a keyboard type.
Qt::InputMethodHints vexoInputMethodHints(VexoKeyboardType type);

enum class VexoTextInputAction { done, next };

// Given the value before an edit and the value the edit made, the value to show.
using VexoTextInputFormatter =
    std::function<VexoTextValue(const VexoTextValue &oldValue, const VexoTextValue &newValue)>;

// The number of user-perceived characters (grapheme clusters) in `text`.
int userPerceivedLength(const QString &text);
// `newValue` limited to `maxLength` user-perceived characters: what an edit inserted is cut to the
// room the rest leaves, and the caret placed after what was kept.
VexoTextValue limitLength(const VexoTextValue &oldValue, const VexoTextValue &newValue, int maxLength);

class VexoTextInput : public QWidget {
    Q_OBJECT
public:
    struct Props {
        VexoTextController *controller = nullptr;  // none: the input keeps its own
        QString placeholder = {};
        QString semanticLabel = {};  // empty: the placeholder
        std::optional<char16_t> prefixGlyph = {};
        QWidget *prefixIcon = nullptr;  // a widget instead of the glyph; the input takes it as a child
        QWidget *suffix = nullptr;      // for example a clear button; the input takes it as a child
        bool enabled = true;
        bool autofocus = false;
        bool obscureText = false;
        bool autocorrect = true;
        bool enableSuggestions = true;
        std::optional<VexoKeyboardType> keyboardType = {};
        std::optional<VexoTextInputAction> textInputAction = {};
        QStringList autofillHints = {};
        std::vector<VexoTextInputFormatter> inputFormatters = {};
        std::optional<int> maxLength = {};
        std::optional<int> minLines = {};
        int maxLines = 1;
        std::function<void(const QString &)> onChanged = {};
        std::function<void(const QString &)> onSubmitted = {};
        std::function<void()> onEditingComplete = {};
        std::function<void()> onTapOutside = {};
        std::optional<int> height = {};  // none: 34
        QString key = {};
    };

    explicit VexoTextInput(Props props, QWidget *parent = nullptr);
    ~VexoTextInput() override;
    const Props &props() const { return props_; }
    void setProps(Props props);

    VexoTextController &controller() const;
    // The embedded QLineEdit or QPlainTextEdit, which holds the focus for the input.
    QWidget *editor() const { return editor_; }
    bool isFocused() const { return focused_; }
    bool isHovered() const { return hovered_; }

    QColor borderColor() const;
    QColor fillColor() const;
    // Where the caret is drawn, in the input's coordinates; empty while it is not shown.
    QRect caretRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    class LineEditor;
    class PlainEditor;
    friend class LineEditor;
    friend class PlainEditor;

    void applyProps(const Props *previous);
    void createEditor();
    void applyTheme();
    void layoutParts();
    void bindController();
    VexoTextValue editorValue() const;
    void writeEditor(const VexoTextValue &value);
    void editorEdited();
    void editorSelectionChanged();
    void controllerChanged(const VexoTextValue &value);
    void returnPressed();
    void editorFocusIn(Qt::FocusReason reason);
    void editorFocusOut(Qt::FocusReason reason);
    void tapFilterSaw(QObject *watched, QEvent *event);
    void setTapFilter(bool installed);
    bool contains(const QObject *object) const;
    void restartCaretBlink();
    void caretBlinkTick();
    bool caretShown() const { return focused_ && caretOn_; }
    int boxHeight() const { return props_.height.value_or(style_.defaultHeight); }
    QRect editorCaretRect() const;  // in the editor's coordinates
    QRect prefixBox() const;
    QRect suffixBox() const;

    Props props_;
    VexoTextInputStyle style_;
    VexoThemeCache theme_{this};
    const VexoThemeData *appliedTheme_ = nullptr;
    std::unique_ptr<VexoTextController> ownController_;
    VexoTextController *controller_ = nullptr;
    async::StreamSubscription controllerSubscription_;
    QWidget *editor_ = nullptr;
    bool multiLine_ = false;
    VexoTextValue value_;  // what the editor shows, as last accepted
    bool writing_ = false;
    bool focused_ = false;
    bool hovered_ = false;
    bool caretOn_ = true;
    async::Timer caretBlink_;
    bool tapFilterInstalled_ = false;
    std::optional<ulong> lastTapTimestamp_;
    QPointer<QWidget> lastTapTarget_;
    bool autofocused_ = false;
};

}  // namespace vexo
