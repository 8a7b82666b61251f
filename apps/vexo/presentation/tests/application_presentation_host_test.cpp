#include "apps/vexo/presentation/application_presentation_host.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "apps/vexo/presentation/tests/next_client_app_fixture.h"
#include "vexo_notifications/views/vexo_notification_host.h"
#include "vexo_notifications/views/vexo_notification_toast.h"
#include "vexo_ui/controls/vexo_floating_window_shell.h"
#include "vexo_ui/history/vexo_call_details_window.h"

namespace vexo {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using testing::RootFixture;

// Data no builder knows: the overlay shows its empty frame.
class PlainOverlayData final : public VexoCallOverlayData {};

QRect rectIn(QWidget *widget, QWidget *ancestor) {
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

bool isWithin(QWidget *widget, QWidget *ancestor) {
    for (; widget; widget = widget->parentWidget())
        if (widget == ancestor) return true;
    return false;
}

QWidget *toastOf(ApplicationPresentationHost *host) {
    for (auto *child : host->notificationHost()->findChildren<QWidget *>())
        if (dynamic_cast<notification_views::NotificationToast *>(child) && child->isVisible()) return child;
    return nullptr;
}

// The signed-in root with a toast, the call details window and the call overlay on screen.
void showEveryLayer(RootFixture &f) {
    auto &root = *f.root;
    root.show();
    f.settle();
    root.callDetailsWindow().show(VexoCallDetailsData{});
    f.center.add(VexoNotificationDraft(u"operator.status_changed"_s, u"Статус изменён на «На линии»."_s,
                                       u"operator.status"_s, VexoNotificationSeverity::information,
                                       VexoNotificationSource::other, {.fallbackTitle = u"Статус"_s}));
    f.overlay.show({.data = std::make_shared<PlainOverlayData>(), .title = u"Входящий вызов"_s});
    f.settle();
    f.settle();
}

TEST(ApplicationPresentationHost, StacksTheCallOverlayOverAToastOverTheCallDetailsWindow) {
    RootFixture f;
    auto &root = f.build();
    f.signIn({true, false, false});
    showEveryLayer(f);
    auto *host = root.presentationHost();
    auto *overlay = host->overlayHost()->window();
    auto *details = host->callDetailsHost()->window();
    auto *toast = toastOf(host);
    ASSERT_TRUE(overlay && details && toast);

    // Bring each pair over one another, then see which one a press at their common point reaches.
    const auto toastRect = rectIn(toast, host);
    f.overlay.moveBy(QPointF(toastRect.center() - rectIn(overlay, host).topLeft()));
    root.callDetailsWindow().moveBy(QPointF(toastRect.center() - rectIn(details, host).bottomRight()));
    f.settle();

    const auto overToast = rectIn(overlay, host) & rectIn(toast, host);
    ASSERT_FALSE(overToast.isEmpty());
    EXPECT_TRUE(isWithin(host->childAt(overToast.center()), overlay));

    const QRect underToast = rectIn(toast, host) & rectIn(details, host);
    ASSERT_FALSE(underToast.isEmpty());
    // A point of the toast over the details window that the overlay does not cover.
    QPoint probe;
    bool found = false;
    for (int y = underToast.top(); y <= underToast.bottom() && !found; y += 2)
        for (int x = underToast.left(); x <= underToast.right() && !found; x += 2)
            if (!rectIn(overlay, host).contains(x, y) && isWithin(host->childAt(x, y), toast)) {
                probe = QPoint(x, y);
                found = true;
            }
    EXPECT_TRUE(found);
    EXPECT_FALSE(isWithin(host->childAt(probe), details));
}

// Writes the root as it looks into the build tree, signed out and signed in, light and dark.
TEST(ApplicationPresentationHost, Screenshots) {
    const QString folder = QDir::currentPath() + u"/screenshots"_s;
    QDir().mkpath(folder);
    for (const auto mode : {ClientThemePreference::light, ClientThemePreference::dark}) {
        const QString name = mode == ClientThemePreference::dark ? u"dark"_s : u"light"_s;
        RootFixture f;
        f.settingsStorage->text =
            ClientSettings().copyWith({.appearance = ClientAppearanceSettings{mode}}).toJsonText();
        f.run(f.settings.load()).ignore();
        auto &root = f.build();
        root.show();
        f.settle();
        f.settle();
        EXPECT_TRUE(root.grab().save(folder + u"/root-signed-out-"_s + name + u".png"_s));

        f.signIn({true, false, false});
        showEveryLayer(f);
        EXPECT_TRUE(root.grab().save(folder + u"/root-signed-in-"_s + name + u".png"_s));
    }
}

}  // namespace
}  // namespace vexo
