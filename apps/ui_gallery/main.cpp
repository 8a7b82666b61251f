// vexo_ui_gallery: the kit's controls in every preset.
//
//     vexo_ui_gallery                       a window to browse the pages
//     vexo_ui_gallery --page colors --out DIR   writes DIR/<specimen>.<preset>.png
//     vexo_ui_gallery --page all --out DIR      every page, in DIR/<page>/
//     vexo_ui_gallery --screenshot FILE [--page P] [--preset NAME]   the window, as the user sees it

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QHBoxLayout>
#include <QListWidget>
#include <QScrollArea>
#include <QTextStream>
#include <QVBoxLayout>
#include <chrono>

#include "apps/ui_gallery/gallery_output.h"
#include "apps/ui_gallery/gallery_page.h"
#include "apps/ui_gallery/gallery_widgets.h"
#include "platform/async/qt_scheduler.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/foundation/vexo_toolkit_style.h"

namespace {

using namespace vexo;
using namespace vexo::gallery;

class Browser : public QWidget {
public:
    Browser() {
        auto *layout = new QHBoxLayout(this);
        pages_ = new QListWidget;
        for (const GalleryPage &page : galleryPages()) pages_->addItem(page.title);
        pages_->setSpacing(VexoThemeData::defaultLight().spacing().xxs);
        pages_->setFixedWidth(VexoThemeData::defaultLight().controlSizes().sidePanelWidth * 2 / 3);
        auto *right = new QVBoxLayout;
        presets_ = new QComboBox;
        scroll_ = new QScrollArea;
        scroll_->setWidgetResizable(true);
        right->addWidget(presets_);
        right->addWidget(scroll_, 1);
        layout->addWidget(pages_);
        layout->addLayout(right, 1);
        connect(pages_, &QListWidget::currentRowChanged, this, [this](int) { showPresets(); });
        connect(presets_, &QComboBox::currentTextChanged, this, [this](const QString &) { showSpecimens(); });
        pages_->setCurrentRow(0);
    }

    void select(const QString &page, const QString &preset) {
        for (std::size_t i = 0; i < galleryPages().size(); ++i) {
            if (galleryPages()[i].name == page) pages_->setCurrentRow(int(i));
        }
        if (!preset.isEmpty()) presets_->setCurrentText(preset);
        resize(1100, 760);
        setWindowTitle(QStringLiteral("Vexo UI gallery"));
    }

private:
    const GalleryPage *page() const {
        const int row = pages_->currentRow();
        return row >= 0 ? &galleryPages()[std::size_t(row)] : nullptr;
    }
    void showPresets() {
        const QSignalBlocker blocker(presets_);
        presets_->clear();
        if (const GalleryPage *current = page()) presets_->addItems(current->presets);
        showSpecimens();
    }
    void showSpecimens() {
        const GalleryPage *current = page();
        if (!current) return;
        const VexoThemeData &theme = galleryPreset(presets_->currentText());
        // The browser's own stock widgets follow the preset too, through the toolkit palette and style.
        QApplication::setPalette(theme.toolkitTheme().palette());
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        for (GallerySpecimen &specimen : current->build(theme)) {
            layout->addWidget(new TextLine(specimen.name, theme.toolkitTheme().typography().subtitle));
            layout->addWidget(specimen.widget.release(), 0, Qt::AlignLeft);
        }
        layout->addStretch();
        auto *scope = new VexoThemeScope(theme, column);
        scope->setAutoFillBackground(true);
        scroll_->setWidget(scope);
    }

    QListWidget *pages_;
    QComboBox *presets_;
    QScrollArea *scroll_;
};

}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setStyle(new VexoToolkitStyle);
    async::QtScheduler scheduler;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The UI kit's controls in every preset."));
    parser.addHelpOption();
    const QCommandLineOption pageOption(QStringLiteral("page"), QStringLiteral("The page to write, or all."),
                                        QStringLiteral("page"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("The folder for the PNGs."),
                                       QStringLiteral("dir"));
    const QCommandLineOption presetOption(
        QStringLiteral("preset"), QStringLiteral("The preset the window shows."), QStringLiteral("name"));
    const QCommandLineOption screenshotOption(QStringLiteral("screenshot"),
                                              QStringLiteral("Writes the window as a PNG and quits."),
                                              QStringLiteral("file"));
    parser.addOption(pageOption);
    parser.addOption(outOption);
    parser.addOption(presetOption);
    parser.addOption(screenshotOption);
    parser.process(app);

    QTextStream err(stderr);
    QTextStream out(stdout);
    if (parser.isSet(outOption)) {
        if (!parser.isSet(pageOption) || !parser.isSet(outOption)) {
            err << "vexo_ui_gallery: --page and --out go together\n";
            return 2;
        }
        const QString name = parser.value(pageOption);
        const QString dir = parser.value(outOption);
        std::vector<std::pair<const GalleryPage *, QString>> targets;
        if (name == QLatin1String("all")) {
            for (const GalleryPage &page : galleryPages())
                targets.emplace_back(&page, QDir(dir).filePath(page.name));
        } else if (const GalleryPage *page = galleryPage(name)) {
            targets.emplace_back(page, dir);
        } else {
            QStringList names;
            for (const GalleryPage &page : galleryPages()) names << page.name;
            err << "vexo_ui_gallery: no page " << name << "; the pages are "
                << names.join(QStringLiteral(", ")) << "\n";
            return 2;
        }
        for (const auto &[page, folder] : targets) {
            const QStringList written = writePage(*page, folder);
            if (written.isEmpty()) {
                err << "vexo_ui_gallery: could not write into " << folder << "\n";
                return 1;
            }
            for (const QString &path : written) out << path << "\n";
        }
        return 0;
    }
    Browser browser;
    browser.select(parser.value(pageOption), parser.value(presetOption));
    browser.show();
    async::Timer screenshot;
    if (parser.isSet(screenshotOption)) {
        // After the window's first frame: the grab shows what a user would see.
        const QString file = parser.value(screenshotOption);
        screenshot = scheduler.schedule(std::chrono::milliseconds(300), [&browser, file, &err] {
            if (!browser.grab().save(file)) {
                err << "vexo_ui_gallery: could not write " << file << "\n";
                QCoreApplication::exit(1);
                return;
            }
            QCoreApplication::exit(0);
        });
    }
    return app.exec();
}
