#pragma once

// VexoAutoSuggestBox: a VexoTextInput with a list of suggestions under it. The box shows the items
// it is given as they are (the owner filters and orders them) and draws each with the owner's row
// builder; with no items the list says `emptyText`. The list opens when the box takes the focus or
// the user types, and closes on a choice, on Escape and when the focus leaves. Up and Down move the
// mark through the items, Enter or a press chooses. onTextChanged hears only the user's edits, never
// text the owner sets through the controller; onFocusChanged hears the focus coming and going.
//
//     auto *box = new VexoAutoSuggestBox({.controller = &text, .placeholder = "Найти подразделение",
//                                         .itemCount = int(items.size()),
//                                         .itemBuilder = [&](int i) { return rowOf(items[i]); },
//                                         .onChosen = [&](int i) { select(items[i]); }});
//
// The list lies on the box's window, above the rest of it. UI thread only.

#include <QPointer>
#include <QWidget>
#include <functional>

#include "vexo_ui/controls/vexo_text_controller.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

class VexoTextInput;

class VexoAutoSuggestBox : public QWidget {
    Q_OBJECT
public:
    static inline const QString listKey = QStringLiteral("vexo-auto-suggest-list");
    static inline const QString emptyKey = QStringLiteral("vexo-auto-suggest-empty");
    static inline const QString itemKeyPrefix = QStringLiteral("vexo-auto-suggest-item-");

    struct Props {
        VexoTextController *controller = nullptr;  // none: the box keeps its own
        QString placeholder = {};
        QString semanticLabel = {};
        bool enabled = true;
        int itemCount = 0;
        std::function<QWidget *(int index)> itemBuilder = {};
        QString emptyText = {};
        std::function<void(int index)> onChosen = {};
        std::function<void(const QString &)> onTextChanged = {};
        std::function<void(bool focused)> onFocusChanged = {};
        int maxListHeight = 280;
        QString key = {};
    };

    explicit VexoAutoSuggestBox(Props props, QWidget *parent = nullptr);
    ~VexoAutoSuggestBox() override;
    const Props &props() const { return props_; }
    // Rebuilds the list when it is open.
    void setProps(Props props);

    VexoTextInput *input() const { return input_; }
    bool isListOpen() const;
    QWidget *list() const;
    // The marked item, -1 for none.
    int markedIndex() const { return marked_; }
    void openList();
    void closeList();

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    class List;

    void rebuildList();
    void placeList();
    void mark(int index);
    void choose(int index);

    Props props_;
    VexoTextController ownController_;
    VexoTextInput *input_ = nullptr;
    QPointer<List> list_;
    int marked_ = -1;
    bool focused_ = false;
};

}  // namespace vexo
