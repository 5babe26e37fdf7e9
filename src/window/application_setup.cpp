#include "application_setup.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "window_texts.h"

// Q_INIT_RESOURCE cannot stand inside a namespace; the window library is static, so its
// resources are registered by hand.
static void registerResources()
{
    Q_INIT_RESOURCE(quillmark);
}

QIcon applicationIcon()
{
    registerResources();
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/quillmark-%1.png").arg(size), QSize(size, size));
    return icon;
}

QFont formFont(int pixelSize)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setStretch(QFont::SemiCondensed);
    return font;
}

void setUpApplication()
{
    // The name, not a display name: Qt would append a display name to every window title.
    QApplication::setApplicationName(QStringLiteral("Quillmark"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLMARK_VERSION));
    // Lets a desktop match the window with its menu entry, and so with the entry's icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.quillmark"));
    QApplication::setWindowIcon(applicationIcon());
}

void installTranslations(const QLocale &locale)
{
    auto *qtTexts = new QTranslator(qApp);
    if (qtTexts->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTexts);
    else
        delete qtTexts;
    auto *ownTexts = new QTranslator(qApp);
    if (ownTexts->load(locale, QStringLiteral("quillmark"), QStringLiteral("_"),
                       QStringLiteral(":/i18n")))
        QCoreApplication::installTranslator(ownTexts);
    else
        delete ownTexts;
    translateModelTextsWithQt();
}

void translateModelTextsWithQt()
{
    window_model::setTranslator([](const char *context, const char *source) {
        return QCoreApplication::translate(context, source).toStdString();
    });
}

QUrl userManualUrl()
{
    const QDir programFolder(QCoreApplication::applicationDirPath());
    const QStringList candidates{
        programFolder.absoluteFilePath(QStringLiteral("../share/doc/quillmark/README.md")),
        QStringLiteral(QUILLMARK_SOURCE_DIR "/README.md")};
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isFile())
            return QUrl::fromLocalFile(QFileInfo(candidate).canonicalFilePath());
    }
    return {};
}
