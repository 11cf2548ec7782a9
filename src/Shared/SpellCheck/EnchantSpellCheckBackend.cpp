/*
 * Wraps the Enchant library. The backend holds one broker, created on first use and freed with the
 * backend; it lists the broker's dictionary tags and opens one dictionary per language as a
 * checker. Each checker keeps the broker pointer only to hand its dictionary back on destruction,
 * so checkers must be destroyed before the backend.
 */
#include "EnchantSpellCheckBackend.h"

#include <enchant.h>

#include <QByteArray>

namespace {

class EnchantSpellChecker final : public SpellChecker {
public:
    EnchantSpellChecker(EnchantBroker *broker, EnchantDict *dict)
        : m_broker(broker)
        , m_dict(dict)
    {}
    ~EnchantSpellChecker() override { enchant_broker_free_dict(m_broker, m_dict); }
    EnchantSpellChecker(const EnchantSpellChecker &) = delete;
    EnchantSpellChecker &operator=(const EnchantSpellChecker &) = delete;

    bool isCorrect(const QString &word) override
    {
        const QByteArray utf8 = word.toUtf8();
        // 0 is a known word; a negative answer is an error, which underlines nothing.
        return enchant_dict_check(m_dict, utf8.constData(), utf8.size()) <= 0;
    }

    QStringList suggestions(const QString &word) override
    {
        const QByteArray utf8 = word.toUtf8();
        size_t count = 0;
        // The list belongs to the dictionary that made it and is freed through it;
        // removeDuplicates() keeps the first occurrence of each suggestion, so Enchant's order is
        // kept.
        char **list = enchant_dict_suggest(m_dict, utf8.constData(), utf8.size(), &count);
        QStringList result;
        for (size_t i = 0; i < count; ++i)
            result << QString::fromUtf8(list[i]);
        if (list)
            enchant_dict_free_string_list(m_dict, list);
        result.removeDuplicates();
        return result;
    }

    void addToPersonalDictionary(const QString &word) override
    {
        const QByteArray utf8 = word.toUtf8();
        enchant_dict_add(m_dict, utf8.constData(), utf8.size());
    }

    void ignore(const QString &word) override
    {
        const QByteArray utf8 = word.toUtf8();
        // Session words count as correct only while this dictionary stays open, unlike
        // enchant_dict_add, which writes to the personal word list.
        enchant_dict_add_to_session(m_dict, utf8.constData(), utf8.size());
    }

private:
    EnchantBroker *m_broker;
    EnchantDict *m_dict;
};

} // namespace

EnchantSpellCheckBackend::~EnchantSpellCheckBackend()
{
    if (m_broker)
        enchant_broker_free(m_broker);
}

QStringList EnchantSpellCheckBackend::languages()
{
    EnchantBroker *enchant = broker();
    if (!enchant)
        return {};
    QStringList tags;
    // The callback gets the tag followed by the provider's name, description and file, which are
    // ignored; more than one provider can offer the same tag, so the sorted list drops repeats.
    enchant_broker_list_dicts(
        enchant,
        [](const char *const tag, const char *const, const char *const, const char *const,
           void *data) { static_cast<QStringList *>(data)->append(QString::fromUtf8(tag)); },
        &tags);
    tags.sort();
    tags.removeDuplicates();
    return tags;
}

std::unique_ptr<SpellChecker> EnchantSpellCheckBackend::open(const QString &language)
{
    EnchantBroker *enchant = broker();
    // An empty language opens nothing instead of asking Enchant for a dictionary.
    if (!enchant || language.isEmpty())
        return nullptr;
    EnchantDict *dict = enchant_broker_request_dict(enchant, language.toUtf8().constData());
    if (!dict)
        return nullptr;
    return std::make_unique<EnchantSpellChecker>(enchant, dict);
}

EnchantBroker *EnchantSpellCheckBackend::broker()
{
    if (!m_broker)
        m_broker = enchant_broker_init();
    return m_broker;
}
