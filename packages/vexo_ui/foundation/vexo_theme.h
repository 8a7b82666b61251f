#pragma once

// How a widget finds its theme. VexoTheme::of(widget) never fails; it takes, in order:
//   1. the data of the nearest VexoThemeScope around the widget (the widget itself included);
//   2. the brightness of the nearest toolkit theme: a palette-only VexoToolkitThemeScope, or else
//      the application's pair (VexoApplicationTheme), as the light or dark preset;
//   3. the platform's brightness (VexoPlatformBrightness): dark gives the dark preset, anything else
//      (light, or nothing reported) the light one.
// A scope also hands its toolkit palette down, so that stock Qt children follow the same colours.
// Giving a scope another data object sends one VexoThemeChangeEvent, synchronously, to every widget
// below it (not into nested scopes, whose subtrees keep their own theme); the same object sends none.
// Kit widgets keep a VexoThemeCache and repaint when it reports a change.
//
//     auto *pane = new VexoThemeScope(VexoThemeData::defaultSoftphoneDark(), new CallingPane);
//     pane->setData(VexoThemeData::defaultDark());  // every widget below gets a VexoThemeChangeEvent
//     const VexoThemeData &theme = VexoTheme::of(someChildOfPane);

#include <QEvent>
#include <QWidget>

#include "vexo_ui/foundation/vexo_theme_data.h"

namespace vexo {

class VexoTheme {
public:
    static const VexoThemeData &of(const QWidget *widget);
};

// Sent to the widgets below a scope whose theme data changed.
class VexoThemeChangeEvent : public QEvent {
public:
    VexoThemeChangeEvent() : QEvent(eventType()) {}
    static QEvent::Type eventType();
};

// A container that gives its subtree a toolkit theme only: its palette, and its brightness as the
// fallback of VexoTheme::of.
class VexoToolkitThemeScope : public QWidget {
    Q_OBJECT
public:
    explicit VexoToolkitThemeScope(const VexoToolkitTheme &theme, QWidget *child = nullptr,
                                   QWidget *parent = nullptr);

    const VexoToolkitTheme &toolkitTheme() const { return *toolkitTheme_; }
    void setToolkitTheme(const VexoToolkitTheme &theme);

    // The one child, laid out to fill the scope; the previous child is deleted.
    QWidget *child() const { return child_; }
    void setChild(QWidget *child);

    // The theme data this scope provides; none for a palette-only scope.
    virtual const VexoThemeData *themeData() const { return nullptr; }

protected:
    // Installs the palette; true when it is another theme object.
    bool replaceToolkitTheme(const VexoToolkitTheme &theme);
    void notifyDescendants();

private:
    const VexoToolkitTheme *toolkitTheme_;
    QWidget *child_ = nullptr;
};

class VexoThemeScope : public VexoToolkitThemeScope {
    Q_OBJECT
public:
    explicit VexoThemeScope(const VexoThemeData &data, QWidget *child = nullptr, QWidget *parent = nullptr);

    const VexoThemeData &data() const { return *data_; }
    void setData(const VexoThemeData &data);
    const VexoThemeData *themeData() const override { return data_; }

private:
    const VexoThemeData *data_;
};

// The application's pair of toolkit themes and which of them is in force, the last fallback before
// the platform's brightness. install() also makes the active palette the application's.
class VexoApplicationTheme {
public:
    enum class Mode { system, light, dark };
    static void install(const VexoToolkitTheme &light, const VexoToolkitTheme &dark, Mode mode);
    static void uninstall();
    static const VexoToolkitTheme *active();
};

// A kit widget's theme. data() resolves it on every call (a walk up the parents), so a widget whose
// ancestor was moved into another scope paints that scope's theme even though no event reached it;
// refreshOn() tells, on an event that may have changed the theme (a VexoThemeChangeEvent, a new
// parent, a palette handed down by a scope above), whether it is now another object, for widgets
// that must relayout on a change.
//
//     bool event(QEvent *e) override {
//         if (theme_.refreshOn(e)) update();
//         return QWidget::event(e);
//     }
class VexoThemeCache {
public:
    explicit VexoThemeCache(const QWidget *owner) : owner_(owner) {}
    const VexoThemeData &data() const;
    // True when the event is one that may move the theme and the theme is now another object.
    bool refreshOn(const QEvent *event);

private:
    const QWidget *owner_;
    mutable const VexoThemeData *data_ = nullptr;
};

}  // namespace vexo
