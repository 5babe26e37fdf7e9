#include "recent_units.h"

#include "ini_file.h"
#include "quill_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr std::string_view recentSection = "Recent";

std::string keyFor(int index)
{
    return "Unit" + std::to_string(index + 1);
}

std::string storedForm(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

}  // namespace

RecentUnits::RecentUnits(std::function<std::string()> settingsPath)
    : settingsPath(std::move(settingsPath))
{
}

QStringList RecentUnits::paths() const
{
    const std::string file = settingsPath();
    QStringList paths;
    for (int index = 0; index < capacity; ++index) {
        const std::string stored = quill::readIniValue(file, recentSection, keyFor(index));
        const QString path = QFile::decodeName(QByteArray::fromStdString(stored));
        if (!path.isEmpty() && !paths.contains(path))
            paths.append(path);
    }
    return paths;
}

void RecentUnits::add(const QString &path)
{
    // A value is one line of the file: a name with a line break in it cannot be kept.
    if (path.contains(u'\n') || path.contains(u'\r'))
        return;
    QStringList list = paths();
    list.removeAll(path);
    list.prepend(path);
    store(list.mid(0, capacity));
}

void RecentUnits::remove(const QString &path)
{
    QStringList list = paths();
    if (list.removeAll(path) > 0)
        store(list);
}

void RecentUnits::store(const QStringList &paths) const
{
    const std::string file = settingsPath();
    if (file.empty())
        return;
    // The configuration folder may not exist before the first save; made as the company's
    // save makes it, readable by the user alone.
    const QString folder = QFileInfo(QFile::decodeName(QByteArray::fromStdString(file))).path();
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    try {
        for (int index = 0; index < capacity; ++index) {
            const std::string wanted = index < paths.size() ? storedForm(paths[index]) : "";
            const std::string key = keyFor(index);
            if (quill::readIniValue(file, recentSection, key) != wanted)
                quill::writeIniValue(file, recentSection, key, wanted);
        }
    } catch (const quill::QuillError &) {
    }
}
