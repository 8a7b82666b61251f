#include "client_application/views/client_auth_view.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "client_application/auth/basic_client_authentication_exception.h"
#include "client_application/auth/default_client_auth_coordinator.h"
#include "client_application/auth/testing/scripted_client_auth_driver.h"
#include "platform/async/fake_scheduler.h"
#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

QString s(const char *text) {
    return QString::fromUtf8(text);
}

struct Stage {
    explicit Stage(ClientSettings initial = {}) : settings(std::move(initial)) {
        auto *scope = new VexoThemeScope(VexoThemeData::defaultLight(), nullptr, &window);
        view = new ClientAuthView({.coordinator = &coordinator,
                                   .settings = &settings,
                                   .onOpenSettings = [this] { ++settingsOpened; },
                                   .versionText = s("Версия 2.4.1"),
                                   .notice = &notice,
                                   .onMarkRead =
                                       [this](const QString &id) {
                                           read.append(id);
                                           notice.setValue(std::nullopt);
                                       }});
        scope->setChild(view);
        window.resize(600, 800);
        scope->resize(600, 800);
        window.show();
        QApplication::setActiveWindow(&window);
        settle();
    }
    // A focused field blinks its caret on a periodic timer: time moves on by one frame, never to idle.
    void settle() {
        scheduler.advance(20ms);
        QCoreApplication::processEvents();
        scheduler.advance(20ms);
    }
    template <class T = QWidget>
    T *find(const char *key) const {
        return window.findChild<T *>(s(key));
    }
    QLineEdit *editor(const char *key) const {
        return qobject_cast<QLineEdit *>(find<VexoTextInput>(key)->editor());
    }
    void type(const char *key, const char *text) {
        editor(key)->setFocus();
        QTest::keyClicks(editor(key), s(text));
    }

    async::FakeScheduler scheduler;
    std::shared_ptr<testing::ScriptedClientAuthDriver> driver =
        std::make_shared<testing::ScriptedClientAuthDriver>();
    DefaultClientAuthCoordinator coordinator{driver};
    async::ValueNotifier<ClientSettings> settings;
    async::ValueNotifier<std::optional<ClientAuthNotice>> notice;
    QWidget window;
    ClientAuthView *view;
    QStringList read;
    int settingsOpened = 0;
};

TEST(ClientAuthView, EnterInTheLoginMovesOnAndEnterInThePasswordSignsInWithTheTrimmedLogin) {
    Stage stage;
    stage.type("client-operator-login", " ivanov ");
    QTest::keyClick(stage.editor("client-operator-login"), Qt::Key_Return);
    stage.settle();
    EXPECT_TRUE(stage.driver->logins.isEmpty());
    EXPECT_TRUE(stage.editor("client-operator-password")->hasFocus());
    QTest::keyClicks(stage.editor("client-operator-password"), s(" p@ss "));
    QTest::keyClick(stage.editor("client-operator-password"), Qt::Key_Return);
    stage.settle();
    EXPECT_EQ(stage.driver->logins, QStringList{s("ivanov")});
    EXPECT_EQ(stage.driver->passwords, QStringList{s(" p@ss ")});
}

TEST(ClientAuthView, WhileSigningInOrOutEverythingOfTheFormIsDisabledUnderTheCover) {
    Stage stage;
    const auto disabledUnderCover = [&] {
        EXPECT_TRUE(stage.find("client-operator-auth-progress-overlay")->isVisible());
        EXPECT_FALSE(stage.editor("client-operator-login")->isEnabled());
        EXPECT_FALSE(stage.editor("client-operator-password")->isEnabled());
        EXPECT_FALSE(stage.find("client-operator-password-visibility")->isEnabled());
        EXPECT_FALSE(stage.find("client-operator-auth-settings")->isEnabled());
        EXPECT_FALSE(stage.find("client-operator-password-sign-in")->isEnabled());
    };
    EXPECT_FALSE(stage.find("client-operator-auth-progress-overlay")->isVisible());
    EXPECT_TRUE(stage.find("client-operator-auth-settings")->isEnabled());
    stage.coordinator.signIn(std::make_shared<ClientPasswordCredentials>(s("a"), s("b"))).ignore();
    stage.settle();
    {
        SCOPED_TRACE("authenticating");
        disabledUnderCover();
    }
    stage.driver->authentications.front().complete(
        ClientAuthSession{.principal = {.id = s("u1"), .login = s("a")}, .providerId = s("vexo-basic")});
    stage.settle();
    stage.coordinator.signOut().ignore();
    stage.settle();
    {
        SCOPED_TRACE("signing out");
        disabledUnderCover();
    }
}

TEST(ClientAuthView, AFailureWithoutDetailsHasNoDetailsLinkAndTypedTextsSurvive) {
    Stage stage;
    stage.type("client-operator-login", "ivanov");
    stage.type("client-operator-password", "wrong");
    QTest::mouseClick(stage.find("client-operator-password-sign-in"), Qt::LeftButton);
    stage.settle();
    stage.driver->authentications.front().completeError(
        std::make_exception_ptr(BasicClientAuthenticationException(VexoClientFailure(
            s("operator.unauthenticated"), s("bad authorization"), s("operator.get_info"), s("operator")))));
    stage.settle();
    ASSERT_TRUE(stage.find("client-operator-auth-failure")->isVisible());
    EXPECT_FALSE(stage.find("auth-no-failure")->isVisible());
    EXPECT_FALSE(stage.find("client-operator-auth-failure-details-toggle")->isVisible());
    EXPECT_EQ(stage.editor("client-operator-login")->text(), s("ivanov"));
    EXPECT_EQ(stage.editor("client-operator-password")->text(), s("wrong"));
}

TEST(ClientAuthView, DetailsOpenSelectableAndCopyAndAnotherFailureStartsCollapsed) {
    Stage stage;
    stage.type("client-operator-login", "ivanov");
    stage.type("client-operator-password", "secret");
    const auto fail = [&](const char *text) {
        QTest::mouseClick(stage.find("client-operator-password-sign-in"), Qt::LeftButton);
        stage.settle();
        ASSERT_FALSE(stage.driver->authentications.empty());
        stage.driver->authentications.back().completeError(std::make_exception_ptr(FormatError(s(text))));
        stage.settle();
    };
    fail("Unexpected character");
    auto *toggle = stage.find<VexoButton>("client-operator-auth-failure-details-toggle");
    ASSERT_TRUE(toggle->isVisible());
    EXPECT_EQ(toggle->props().text, s("Подробнее"));
    EXPECT_FALSE(stage.find("client-operator-auth-failure-details")->isVisible());
    QTest::mouseClick(toggle, Qt::LeftButton);
    stage.settle();
    EXPECT_EQ(toggle->props().text, s("Скрыть"));
    auto *details = stage.find<QLabel>("client-operator-auth-failure-details");
    ASSERT_TRUE(details->isVisible());
    EXPECT_TRUE(details->textInteractionFlags() & Qt::TextSelectableByMouse);
    QTest::mouseClick(stage.find("client-operator-auth-failure-copy"), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), details->text());
    EXPECT_FALSE(details->text().isEmpty());
    fail("Another character");
    EXPECT_EQ(toggle->props().text, s("Подробнее"));
    EXPECT_FALSE(details->isVisible());
}

TEST(ClientAuthView, ALocalSourceShowsItsDisplayNameAndARemoteOneItsWholeAddress) {
    Stage stage;
    auto *text = stage.find<QLabel>("client-operator-auth-configuration-source-text");
    EXPECT_TRUE(text->text().startsWith(s("https://")));
    stage.settings.setValue(stage.settings.value().copyWith(
        {.network = ClientNetworkSettings{
             .source = ClientLocalFileConfigurationSource(s("/etc/vexo/desk.json"), s("Стенд"))}}));
    stage.settle();
    EXPECT_EQ(text->text(), s("Локальный файл · Стенд"));
    QTest::mouseClick(stage.find("client-operator-auth-settings"), Qt::LeftButton);
    EXPECT_EQ(stage.settingsOpened, 1);
}

TEST(ClientAuthView, ShowingThePasswordKeepsTheCaretAndTheFocus) {
    Stage stage;
    stage.type("client-operator-password", "secret");
    QLineEdit *password = stage.editor("client-operator-password");
    password->setCursorPosition(3);
    stage.settle();
    auto *visibility = stage.find<VexoIconButton>("client-operator-password-visibility");
    EXPECT_EQ(visibility->props().tooltip, s("Показать пароль"));
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    QTest::mouseClick(visibility, Qt::LeftButton);
    stage.settle();
    EXPECT_TRUE(stage.view->isPasswordShown());
    password = stage.editor("client-operator-password");
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(visibility->props().tooltip, s("Скрыть пароль"));
    EXPECT_TRUE(password->hasFocus());
    EXPECT_EQ(password->cursorPosition(), 3);
    EXPECT_EQ(password->text(), s("secret"));
}

TEST(ClientAuthView, DismissingTheNoticeMarksItReadAndTheBannerGoes) {
    Stage stage;
    EXPECT_FALSE(stage.find("client-auth-persisted-notice")->isVisible());
    stage.notice.setValue(
        ClientAuthNotice{.id = s("n-7"), .title = s("Сеанс завершён"), .message = s("Бездействие")});
    stage.settle();
    ASSERT_TRUE(stage.find("client-auth-persisted-notice")->isVisible());
    QTest::mouseClick(stage.find("client-auth-persisted-notice-dismiss"), Qt::LeftButton);
    stage.settle();
    EXPECT_EQ(stage.read, QStringList{s("n-7")});
    EXPECT_FALSE(stage.find("client-auth-persisted-notice")->isVisible());
}

}  // namespace
}  // namespace vexo
