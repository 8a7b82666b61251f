#include "vexo_ui/foundation/vexo_theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>

#include "vexo_ui/foundation/vexo_overlay_layer.h"
#include "vexo_ui/foundation/vexo_platform_brightness.h"

namespace vexo {

namespace {

struct ApplicationPair {
    const VexoToolkitTheme *light = nullptr;
    const VexoToolkitTheme *dark = nullptr;
    VexoApplicationTheme::Mode mode = VexoApplicationTheme::Mode::system;
};

std::optional<ApplicationPair> &applicationPair() {
    static std::optional<ApplicationPair> pair;
    return pair;
}

void sendThemeChange(QWidget *widget) {
    // A handler may delete or add widgets; walk a copy, skipping what is gone.
    QList<QPointer<QWidget>> children;
    for (QObject *object : widget->children()) {
        if (auto *child = qobject_cast<QWidget *>(object)) children.append(child);
    }
    for (const QPointer<QWidget> &child : children) {
        if (!child) continue;
        // A nested scope with data of its own keeps its subtree's theme.
        if (auto *scope = qobject_cast<VexoToolkitThemeScope *>(child); scope && scope->themeData()) continue;
        VexoThemeChangeEvent event;
        QCoreApplication::sendEvent(child, &event);
        sendThemeChange(child);
    }
}

}  // namespace

const VexoThemeData &VexoTheme::of(const QWidget *widget) {
    const VexoToolkitThemeScope *nearestToolkit = nullptr;
    for (const QWidget *at = widget; at; at = at->parentWidget()) {
        if (auto *scope = qobject_cast<const VexoToolkitThemeScope *>(at)) {
            if (const VexoThemeData *data = scope->themeData()) return *data;
            if (!nearestToolkit) nearestToolkit = scope;
        }
    }
    if (nearestToolkit) return VexoThemeData::forBrightness(nearestToolkit->toolkitTheme().brightness());
    if (const VexoToolkitTheme *application = VexoApplicationTheme::active()) {
        return VexoThemeData::forBrightness(application->brightness());
    }
    return VexoPlatformBrightness::current() == VexoBrightness::dark ? VexoThemeData::defaultDark()
                                                                     : VexoThemeData::defaultLight();
}

QEvent::Type VexoThemeChangeEvent::eventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

VexoToolkitThemeScope::VexoToolkitThemeScope(const VexoToolkitTheme &theme, QWidget *child, QWidget *parent)
    : QWidget(parent), toolkitTheme_(&theme) {
    VexoOverlayLayer::installPageAccessibility();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setPalette(theme.palette());
    if (child) setChild(child);
}

void VexoToolkitThemeScope::setToolkitTheme(const VexoToolkitTheme &theme) {
    if (replaceToolkitTheme(theme)) notifyDescendants();
}

void VexoToolkitThemeScope::setChild(QWidget *child) {
    if (child == child_) return;
    delete child_;
    child_ = child;
    if (child_) layout()->addWidget(child_);
}

bool VexoToolkitThemeScope::replaceToolkitTheme(const VexoToolkitTheme &theme) {
    if (&theme == toolkitTheme_) return false;
    toolkitTheme_ = &theme;
    setPalette(theme.palette());
    return true;
}

void VexoToolkitThemeScope::notifyDescendants() {
    sendThemeChange(this);
}

VexoThemeScope::VexoThemeScope(const VexoThemeData &data, QWidget *child, QWidget *parent)
    : VexoToolkitThemeScope(data.toolkitTheme(), nullptr, parent), data_(&data) {
    // Only now does the scope answer with its data: a child added while the base was being built
    // would have cached the fallback of a palette-only scope.
    if (child) setChild(child);
}

void VexoThemeScope::setData(const VexoThemeData &data) {
    if (&data == data_) return;
    data_ = &data;
    replaceToolkitTheme(data.toolkitTheme());
    notifyDescendants();
}

void VexoApplicationTheme::install(const VexoToolkitTheme &light, const VexoToolkitTheme &dark, Mode mode) {
    applicationPair() = ApplicationPair{&light, &dark, mode};
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::setPalette(active()->palette());
}

void VexoApplicationTheme::uninstall() {
    applicationPair().reset();
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QApplication::setPalette(QApplication::style()->standardPalette());
    }
}

const VexoToolkitTheme *VexoApplicationTheme::active() {
    const auto &pair = applicationPair();
    if (!pair) return nullptr;
    switch (pair->mode) {
        case Mode::light:
            return pair->light;
        case Mode::dark:
            return pair->dark;
        case Mode::system:
            return VexoPlatformBrightness::current() == VexoBrightness::dark ? pair->dark : pair->light;
    }
    return pair->light;
}

const VexoThemeData &VexoThemeCache::data() const {
    data_ = &VexoTheme::of(owner_);
    return *data_;
}

bool VexoThemeCache::refreshOn(const QEvent *event) {
    const QEvent::Type type = event->type();
    // Show too: a widget whose ancestor moved into another scope of the same palette hears of it by
    // no event of its own, so it looks again whenever it is shown.
    if (type != VexoThemeChangeEvent::eventType() && type != QEvent::ParentChange &&
        type != QEvent::PaletteChange && type != QEvent::Show) {
        return false;
    }
    const VexoThemeData *next = &VexoTheme::of(owner_);
    if (next == data_) return false;
    data_ = next;
    return true;
}

}  // namespace vexo
