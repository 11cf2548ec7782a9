#include "DevStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include <cstdio>

using namespace Qt::StringLiterals;

DevStore::DevStore(QString path, DevData data)
    : m_path(std::move(path))
    , m_data(std::move(data))
{}

DevResult<DevStore> DevStore::open(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return DevStore(path, DevData{});
    if (!file.open(QIODevice::ReadOnly))
        return failure(u"cannot read %1: %2"_s.arg(path, file.errorString()));
    const auto json = Wire::decodeObject(file.readAll());
    if (!json)
        return failure(u"%1: %2"_s.arg(path, json.error()));
    auto data = DevData::fromJson(*json);
    if (!data)
        return failure(u"%1: %2"_s.arg(path, data.error()));
    return DevStore(path, std::move(*data));
}

DevResult<void> DevStore::update(const std::function<void(DevData &)> &change)
{
    DevData next = m_data;
    change(next);
    if (auto written = write(next); !written) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(written.error()));
        return written;
    }
    m_data = std::move(next);
    return {};
}

DevResult<void> DevStore::write(const DevData &data) const
{
    const auto cannotWrite = [this](const QString &reason) {
        return failure(u"cannot write %1: %2"_s.arg(m_path, reason));
    };
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return cannotWrite(u"cannot create its folder"_s);
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return cannotWrite(file.errorString());
    // The file holds profiles and e-mail addresses: readable by its owner only.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(data.toJson()).toJson(QJsonDocument::Indented));
    if (!file.commit())
        return cannotWrite(file.errorString());
    return {};
}
