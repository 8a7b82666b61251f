#include <QHBoxLayout>
#include <QVBoxLayout>

#include "apps/ui_gallery/gallery_events.h"
#include "apps/ui_gallery/gallery_page.h"
#include "client_application/views/client_settings_dialog_rows.h"
#include "client_application/views/client_workspace_update_boundary.h"

namespace vexo::gallery {

namespace {

QString s(const char *text) {
    return QString::fromUtf8(text);
}

QWidget *recommendation() {
    auto *banner =
        new ClientUpdateRecommendationBanner({.decision = {.kind = ClientUpdateDecisionKind::recommend,
                                                           .reason = ClientUpdateDecisionReason::newerVersion,
                                                           .currentVersion = s("2.4.0.17"),
                                                           .targetVersion = s("2.5.0")},
                                              .onAction = [] {},
                                              .onHide = [] {}});
    banner->setFixedWidth(640);
    return banner;
}

QWidget *blocked() {
    auto *view =
        new ClientUpdateBlockedView({.decision = {.kind = ClientUpdateDecisionKind::block,
                                                  .reason = ClientUpdateDecisionReason::belowMinimum,
                                                  .currentVersion = s("2.1.0"),
                                                  .targetVersion = s("2.5.0"),
                                                  .releaseNotes = s("Исправлена передача вызова в очередь."),
                                                  .downloadUrl = QUrl(s("https://updates.example/vexo/"))},
                                     .onAction = [] {},
                                     .onSignOut = [] {}});
    view->setFixedSize(640, 420);
    return view;
}

QWidget *blockedWithoutLink() {
    auto *view = new ClientUpdateBlockedView({.decision = {.kind = ClientUpdateDecisionKind::block,
                                                           .reason = ClientUpdateDecisionReason::forceUpdate,
                                                           .currentVersion = s("2.1.0")},
                                              .onAction = [] {},
                                              .onSignOut = [] {}});
    view->setFixedSize(640, 360);
    return view;
}

// The strip as the settings dialog lays it out, 48 high, the third tab held down.
QWidget *tabStrip(std::vector<SettingsSectionButton *> &tabs) {
    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const char *labels[] = {"Звук", "Оформление", "Смена пароля", "Сеть"};
    for (int index = 0; index < 4; ++index) {
        auto *tab = new SettingsSectionButton(
            {.label = s(labels[index]), .selected = index == 0, .onPressed = [] {}});
        tab->setFixedHeight(48);
        row->addWidget(tab);
        tabs.push_back(tab);
    }
    row->addStretch(1);
    strip->setFixedWidth(560);
    return strip;
}

QWidget *signalRows() {
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(AudioSignalSettingStyle{}.rowSpacing);
    const std::pair<const char *, double> rows[] = {{"Входящий вызов", 0.8},
                                                    {"Начало разговора", 0.33},
                                                    {"Успешное завершение", 0.025},
                                                    {"Неуспешное завершение", 1.0},
                                                    {"SOS или сообщение чата", 0.0}};
    for (const auto &[label, volume] : rows)
        layout->addWidget(new AudioSignalSetting(
            {.label = s(label), .volume = volume, .onChanged = [](double) {}, .onPreview = [] {}}));
    column->setFixedWidth(560);
    return column;
}

}  // namespace

std::vector<GallerySpecimen> applicationPromptSpecimens(const VexoThemeData &theme) {
    std::vector<GallerySpecimen> specimens;
    specimens.push_back({s("update_recommendation"), specimenFrame(theme, recommendation())});
    specimens.push_back({s("update_blocked"), specimenFrame(theme, blocked())});
    specimens.push_back({s("update_blocked_without_link"), specimenFrame(theme, blockedWithoutLink())});
    std::vector<SettingsSectionButton *> tabs;
    auto frame = specimenFrame(theme, tabStrip(tabs));
    pressWithoutRelease(tabs[2]);
    specimens.push_back({s("settings_tabs_pressed"), std::move(frame)});
    specimens.push_back({s("settings_signal_rows"), specimenFrame(theme, signalRows())});
    return specimens;
}

}  // namespace vexo::gallery
