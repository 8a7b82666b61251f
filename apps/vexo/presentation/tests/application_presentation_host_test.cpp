#include "apps/vexo/presentation/application_presentation_host.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>
#include <QWindow>

#include "apps/vexo/presentation/tests/next_client_app_fixture.h"
#include "vexo_notifications/views/vexo_notification_host.h"
#include "vexo_notifications/views/vexo_notification_panel_controller.h"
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

// A window holding the host over content whose layout asks for at least `least`.
struct MinimumStage {
    explicit MinimumStage(QSize least) {
        content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        // Nested a level deeper, as the screens are.
        auto *inner = new QWidget;
        auto *innerColumn = new QVBoxLayout(inner);
        innerColumn->setContentsMargins(0, 0, 0, 0);
        part = new QWidget;
        part->setMinimumSize(least);
        innerColumn->addWidget(part);
        column->addWidget(inner);
        host = new ApplicationPresentationHost({.content = content,
                                                .overlay = &overlay,
                                                .center = &center,
                                                .panel = &panel,
                                                .details = &details,
                                                .scheduler = &scheduler},
                                               &window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(host);
        window.resize(1280, 720);
        window.show();
        settle();
    }
    void settle() {
        scheduler.runUntilIdle();
        // The window system's own resizes come in as its events; a change of size goes up the
        // layouts one posted event per level.
        for (int level = 0; level < 8; ++level) QCoreApplication::processEvents();
    }

    async::FakeScheduler scheduler;
    VexoNotificationCenter center{scheduler};
    VexoNotificationPanelController panel;
    VexoCallDetailsWindowController details;
    VexoCallOverlayController overlay;
    QWidget window;
    QWidget *content;
    QWidget *part;
    ApplicationPresentationHost *host;
};

TEST(ApplicationPresentationHost, TheWindowKeepsTheContentsLeastSize) {
    MinimumStage stage({501, 490});
    EXPECT_EQ(stage.window.minimumSize(), QSize(501, 490)) << "the layers in between ask for nothing";

    // Made smaller where nothing keeps to the least size, as a bare X server does.
    stage.window.windowHandle()->resize(320, 240);
    stage.settle();
    EXPECT_EQ(stage.window.size(), QSize(501, 490)) << "it grows back";
    EXPECT_EQ(stage.window.windowHandle()->size(), QSize(501, 490));

    // The content asks for more once signed in, and for less again afterwards.
    stage.part->setMinimumSize(700, 500);
    stage.settle();
    EXPECT_EQ(stage.window.minimumSize(), QSize(700, 500));
    EXPECT_EQ(stage.window.size(), QSize(700, 500));
    stage.part->setMinimumSize(300, 200);
    stage.settle();
    EXPECT_EQ(stage.window.minimumSize(), QSize(300, 200));
    EXPECT_EQ(stage.window.size(), QSize(700, 500)) << "a larger window stays as it is";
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

class PreviewData final : public VexoCallOverlayData {};

TEST(ApplicationPresentationHost, ShowsWhatAnAddedBuilderGivesForDataTheCallingViewDoesNotKnow) {
    RootFixture f;
    f.overlayBuilders.push_back(
        [](VexoCallOverlayController &, const std::shared_ptr<const VexoCallOverlayData> &data) -> QWidget * {
            if (!dynamic_cast<const PreviewData *>(data.get())) return nullptr;
            auto *preview = new QLabel(u"Прослушивание"_s);
            preview->setObjectName(u"listen-in-preview"_s);
            return preview;
        });
    auto &root = f.build();
    f.overlay.show({.data = std::make_shared<PlainOverlayData>()});
    f.settle();
    EXPECT_EQ(root.findChild<QLabel *>(u"listen-in-preview"_s), nullptr);
    f.overlay.show({.data = std::make_shared<PreviewData>()});
    f.settle();
    EXPECT_NE(root.presentationHost()->overlayHost()->window()->findChild<QLabel *>(u"listen-in-preview"_s),
              nullptr);
}

// Writes the root as it looks into the build tree, signed out and signed in, light and dark.
TEST(ApplicationPresentationHost, Screenshots) {
    const QString folder = QCoreApplication::applicationDirPath() + u"/screenshots"_s;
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
