#include "apps/ui_gallery/gallery_page.h"

#include <QPainter>
#include <QVBoxLayout>

#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo::gallery {

namespace {

// The page background behind a specimen, in the colour of the scope around it.
class Backdrop : public QWidget {
public:
    explicit Backdrop(QWidget *content, QMargins padding) {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(padding);
        layout->addWidget(content);
    }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), theme_.data().colorScheme().background);
    }

private:
    VexoThemeCache theme_{this};
};

}  // namespace

const std::vector<GalleryPage> &galleryPages() {
    static const std::vector<GalleryPage> pages{
        {QStringLiteral("colors"),
         QStringLiteral("Colour scheme and accent swatch"),
         {QStringLiteral("light"), QStringLiteral("dark"), QStringLiteral("softphone")},
         colorSpecimens},
        {QStringLiteral("text_styles"),
         QStringLiteral("Text styles"),
         {QStringLiteral("light"), QStringLiteral("dark")},
         textStyleSpecimens},
        {QStringLiteral("shadows"),
         QStringLiteral("Shadows and focus ring"),
         {QStringLiteral("light"), QStringLiteral("dark")},
         shadowSpecimens},
        {QStringLiteral("buttons"),
         QStringLiteral("Buttons, icon and close buttons"),
         {QStringLiteral("light"), QStringLiteral("dark"), QStringLiteral("softphone")},
         buttonSpecimens},
        {QStringLiteral("inputs"),
         QStringLiteral("Text inputs"),
         {QStringLiteral("light"), QStringLiteral("dark"), QStringLiteral("softphone")},
         inputSpecimens},
        {QStringLiteral("frames"),
         QStringLiteral("Page and window frames"),
         {QStringLiteral("light"), QStringLiteral("dark"), QStringLiteral("softphone")},
         frameSpecimens},
        {QStringLiteral("navigation"),
         QStringLiteral("Adaptive navigation"),
         {QStringLiteral("light"), QStringLiteral("dark"), QStringLiteral("softphone")},
         navigationSpecimens},
        {QStringLiteral("indicators"),
         QStringLiteral("Status indicators"),
         {QStringLiteral("light"), QStringLiteral("dark"), QStringLiteral("softphone")},
         indicatorSpecimens},
        {QStringLiteral("filters"),
         QStringLiteral("Time inputs, filter fields, flyouts and menus"),
         {QStringLiteral("light"), QStringLiteral("dark"), QStringLiteral("softphone")},
         filterSpecimens},
        {QStringLiteral("date_range"),
         QStringLiteral("Date-range picker, calendar and day-time range"),
         {QStringLiteral("light"), QStringLiteral("dark")},
         dateRangeSpecimens},
        {QStringLiteral("choice_pickers"),
         QStringLiteral("Choice pickers"),
         {QStringLiteral("light"), QStringLiteral("dark")},
         choicePickerSpecimens},
        {QStringLiteral("history"),
         QStringLiteral("Recording player and call details window"),
         {QStringLiteral("light"), QStringLiteral("dark")},
         historySpecimens},
        {QStringLiteral("calling-controls"),
         QStringLiteral("Call overlay, dial pad, DTMF keypad and the calling toolbar's controls"),
         {QStringLiteral("light"), QStringLiteral("dark"), QStringLiteral("softphone")},
         callingControlSpecimens},
        {QStringLiteral("filter_panel"),
         QStringLiteral("Filter panel, call scope, page header and call-history results"),
         {QStringLiteral("light"), QStringLiteral("dark")},
         filterPanelSpecimens},
        {QStringLiteral("calling-console"),
         QStringLiteral("Call cards and the call area"),
         {QStringLiteral("softphone")},
         callingConsoleSpecimens},
        {QStringLiteral("call_history"),
         QStringLiteral("Call-history table, details card and chain panel"),
         {QStringLiteral("light"), QStringLiteral("dark")},
         callHistorySpecimens},
        {QStringLiteral("application_prompts"),
         QStringLiteral("Update banner and blocked view, settings tabs and call-signal rows"),
         {QStringLiteral("light"), QStringLiteral("dark")},
         applicationPromptSpecimens},
        {QStringLiteral("sign_in"),
         QStringLiteral("Sign-in view"),
         {QStringLiteral("light"), QStringLiteral("dark")},
         signInSpecimens},
        {QStringLiteral("workspace-shell"),
         QStringLiteral("The signed-in window's frame"),
         {QStringLiteral("light"), QStringLiteral("dark")},
         workspaceShellSpecimens},
        {QStringLiteral("sos_chat"),
         QStringLiteral("SOS chat page"),
         {QStringLiteral("light"), QStringLiteral("dark")},
         sosChatSpecimens},
        {QStringLiteral("listen_in"),
         QStringLiteral("Listen-in preview and call view"),
         {QStringLiteral("light"), QStringLiteral("dark")},
         listenInSpecimens},
        {QStringLiteral("directory"),
         QStringLiteral("Operator directory rows, frame and pages"),
         {QStringLiteral("light"), QStringLiteral("dark")},
         directorySpecimens},
        {QStringLiteral("operator_status"),
         QStringLiteral("Break and block cover, post-processing view"),
         {QStringLiteral("light"), QStringLiteral("dark")},
         operatorStatusSpecimens},
        {QStringLiteral("operator_break"),
         QStringLiteral("Break comment dialog, the break cover over the workspace"),
         {QStringLiteral("light"), QStringLiteral("dark")},
         operatorBreakSpecimens},
        {QStringLiteral("operator_call_history"),
         QStringLiteral("Operator call-history page"),
         {QStringLiteral("light"), QStringLiteral("dark")},
         operatorCallHistorySpecimens},
        {QStringLiteral("operator_work"),
         QStringLiteral("Operator statistics and tasks, the toggle switch"),
         {QStringLiteral("light"), QStringLiteral("dark")},
         operatorWorkSpecimens},
        {QStringLiteral("calling-diagnostics"),
         QStringLiteral("Calling diagnostics panel, SIP message and notification tester"),
         {QStringLiteral("light"), QStringLiteral("dark")},
         callingDiagnosticsSpecimens},
        {QStringLiteral("supervisor-detail-views"),
         QStringLiteral(
             "Supervisor detail views: breadcrumbs, frame, action bar, agents table, agent transfer"),
         {QStringLiteral("light"), QStringLiteral("dark")},
         supervisorDetailViewSpecimens},
        {QStringLiteral("glyphs"),
         QStringLiteral("Glyphs"),
         {QStringLiteral("light"), QStringLiteral("dark")},
         glyphSpecimens},
        {QStringLiteral("notifications"),
         QStringLiteral("Notification toasts, panel and bell"),
         {QStringLiteral("light"), QStringLiteral("dark")},
         notificationSpecimens},
        {QStringLiteral("tables"),
         QStringLiteral("Data table"),
         {QStringLiteral("light"), QStringLiteral("dark")},
         tableSpecimens},
    };
    return pages;
}

const GalleryPage *galleryPage(const QString &name) {
    for (const GalleryPage &page : galleryPages()) {
        if (page.name == name) return &page;
    }
    return nullptr;
}

const VexoThemeData &galleryPreset(const QString &name) {
    if (name == QLatin1String("dark")) return VexoThemeData::defaultDark();
    if (name == QLatin1String("softphone")) return VexoThemeData::defaultSoftphoneDark();
    return VexoThemeData::defaultLight();
}

std::unique_ptr<QWidget> specimenFrame(const VexoThemeData &theme, QWidget *content, QMargins padding) {
    if (padding.isNull()) {
        const int md = theme.spacing().md;
        padding = QMargins(md, md, md, md);
    }
    return std::make_unique<VexoThemeScope>(theme, new Backdrop(content, padding));
}

}  // namespace vexo::gallery
