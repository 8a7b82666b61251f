#pragma once

// The gallery's page library. A page builds named specimens (one control in one state) for one theme
// preset; the program shows them, writes them as PNGs, and the golden test compares them with the
// images kept in the source tree. Interactive states are reached the way a user reaches them, by
// sending the specimen the events of gallery_events.h, never through a preview switch of the control.
//
//     for (const GalleryPage &page : galleryPages())
//         for (const QString &preset : page.presets)
//             for (GallerySpecimen &specimen : page.build(galleryPreset(preset))) show(specimen);

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "vexo_ui/foundation/vexo_theme_data.h"

namespace vexo::gallery {

struct GallerySpecimen {
    QString name;
    std::unique_ptr<QWidget> widget;  // already inside a theme scope of the page's preset
    bool golden = true;               // false: shown in the window only, never written or compared
};

struct GalleryPage {
    QString name;  // the folder of its goldens and its --page argument
    QString title;
    QStringList presets;  // "light", "dark", "softphone"
    std::function<std::vector<GallerySpecimen>(const VexoThemeData &)> build;
};

const std::vector<GalleryPage> &galleryPages();
const GalleryPage *galleryPage(const QString &name);
// The preset of that name; the light one for an unknown name.
const VexoThemeData &galleryPreset(const QString &name);

// `content` on the preset's background with the gallery's padding, in a scope of the preset.
std::unique_ptr<QWidget> specimenFrame(const VexoThemeData &theme, QWidget *content, QMargins padding = {});

std::vector<GallerySpecimen> colorSpecimens(const VexoThemeData &theme);
std::vector<GallerySpecimen> textStyleSpecimens(const VexoThemeData &theme);
std::vector<GallerySpecimen> shadowSpecimens(const VexoThemeData &theme);
std::vector<GallerySpecimen> buttonSpecimens(const VexoThemeData &theme);
std::vector<GallerySpecimen> glyphSpecimens(const VexoThemeData &theme);
std::vector<GallerySpecimen> inputSpecimens(const VexoThemeData &theme);
std::vector<GallerySpecimen> frameSpecimens(const VexoThemeData &theme);
std::vector<GallerySpecimen> notificationSpecimens(const VexoThemeData &theme);
std::vector<GallerySpecimen> tableSpecimens(const VexoThemeData &theme);
std::vector<GallerySpecimen> navigationSpecimens(const VexoThemeData &theme);
std::vector<GallerySpecimen> indicatorSpecimens(const VexoThemeData &theme);
std::vector<GallerySpecimen> filterSpecimens(const VexoThemeData &theme);
std::vector<GallerySpecimen> dateRangeSpecimens(const VexoThemeData &theme);
std::vector<GallerySpecimen> choicePickerSpecimens(const VexoThemeData &theme);
std::vector<GallerySpecimen> historySpecimens(const VexoThemeData &theme);
std::vector<GallerySpecimen> callingControlSpecimens(const VexoThemeData &theme);
std::vector<GallerySpecimen> filterPanelSpecimens(const VexoThemeData &theme);
std::vector<GallerySpecimen> callingConsoleSpecimens(const VexoThemeData &theme);
std::vector<GallerySpecimen> callHistorySpecimens(const VexoThemeData &theme);
std::vector<GallerySpecimen> applicationPromptSpecimens(const VexoThemeData &theme);
std::vector<GallerySpecimen> signInSpecimens(const VexoThemeData &theme);
std::vector<GallerySpecimen> workspaceShellSpecimens(const VexoThemeData &theme);
std::vector<GallerySpecimen> sosChatSpecimens(const VexoThemeData &theme);
std::vector<GallerySpecimen> listenInSpecimens(const VexoThemeData &theme);
std::vector<GallerySpecimen> directorySpecimens(const VexoThemeData &theme);
std::vector<GallerySpecimen> operatorStatusSpecimens(const VexoThemeData &theme);
std::vector<GallerySpecimen> operatorBreakSpecimens(const VexoThemeData &theme);
std::vector<GallerySpecimen> operatorCallHistorySpecimens(const VexoThemeData &theme);
std::vector<GallerySpecimen> operatorWorkSpecimens(const VexoThemeData &theme);
std::vector<GallerySpecimen> callingDiagnosticsSpecimens(const VexoThemeData &theme);
std::vector<GallerySpecimen> supervisorDetailViewSpecimens(const VexoThemeData &theme);

}  // namespace vexo::gallery
