/*
 * Keeps the answers on the main thread and sends every dictionary task to a one-thread pool
 * through a shared Worker, which each task holds by its own shared pointer. check() adds unknown
 * words to m_pending and m_queued; a zero-delay timer flushes the queue as one batch whose results
 * land in m_answers. Opening a dictionary or toggling the setting bumps m_generation, so batches
 * sent earlier are dropped on arrival, and open() requeues the words still pending.
 */
#include "SpellCheckService.h"

#include "SpellCheckLanguage.h"
#include "SpellCheckSettings.h"

#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Names every post here may use, which no dictionary knows.
bool isAlwaysCorrect(const QString &word)
{
    // An exact, case-sensitive match: "linkedin" or "LINKEDIN" still go to the dictionary.
    return word == u"LinkedIn" || word == u"LinkedIn's";
}

} // namespace

// State used only on the background thread.
struct SpellCheckService::Worker {
    std::unique_ptr<SpellCheckBackend> backend;
    // Declared after the backend, so it goes first.
    std::unique_ptr<SpellChecker> checker;
};

SpellCheckService::SpellCheckService(SpellCheckSettings &settings,
                                     std::unique_ptr<SpellCheckBackend> backend,
                                     QStringList systemLanguages, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_systemLanguages(std::move(systemLanguages))
    , m_worker(std::make_shared<Worker>())
{
    m_worker->backend = std::move(backend);
    // One thread, kept for the life of the service: a dictionary is never used by two at once.
    m_pool.setMaxThreadCount(1);
    // -1 keeps the idle thread from expiring, so the same thread runs every task.
    m_pool.setExpiryTimeout(-1);
    connect(&m_settings, &SpellCheckSettings::languageChanged, this, [this] {
        if (m_started)
            openWhenFree();
    });
    connect(&m_settings, &SpellCheckSettings::enabledChanged, this, [this] {
        // m_pending is cleared too, so that a word asked for before the toggle is not skipped as
        // pending when check() sees it again.
        ++m_generation;
        m_answers.clear();
        m_pending.clear();
        m_queued.clear();
        emit stateChanged();
        emit reset();
    });
}

SpellCheckService::~SpellCheckService()
{
    m_pool.waitForDone();
}

void SpellCheckService::start()
{
    if (m_started)
        return;
    m_started = true;
    openWhenFree();
}

void SpellCheckService::hold()
{
    m_held = true;
}

void SpellCheckService::release()
{
    m_held = false;
    // Opens only if start() or a language change asked for it while held; releasing an idle hold
    // does nothing.
    if (std::exchange(m_openOnRelease, false))
        open();
}

void SpellCheckService::openWhenFree()
{
    if (m_held)
        m_openOnRelease = true;
    else
        open();
}

bool SpellCheckService::isEnabled() const
{
    return m_settings.isEnabled();
}

void SpellCheckService::setEnabled(bool enabled)
{
    // A write the disk refused is kept in memory and written with the file's next write.
    (void)m_settings.setEnabled(enabled);
}

void SpellCheckService::chooseLanguage(const QString &language)
{
    (void)m_settings.setLanguage(language);
}

QString SpellCheckService::languageName(const QString &language)
{
    return SpellCheckLanguage::displayName(language);
}

bool SpellCheckService::isActive() const
{
    // Answers are withheld while checking is switched off even with a dictionary open, and there
    // are none before the first open finishes.
    return m_isOpen && m_settings.isEnabled();
}

std::optional<bool> SpellCheckService::isCorrect(const QString &word) const
{
    if (!isActive())
        return std::nullopt;
    const auto found = m_answers.constFind(word);
    if (found == m_answers.constEnd())
        return std::nullopt;
    return *found;
}

void SpellCheckService::check(const QStringList &words)
{
    // Only the setting is tested, not whether a dictionary is open: words asked for while loading
    // wait in m_pending and m_queued until open() finishes.
    if (!m_settings.isEnabled())
        return;
    for (const QString &word : words) {
        // Skipping pending words means a word seen twice, in one batch or across batches, is
        // checked once.
        if (word.isEmpty() || m_answers.contains(word) || m_pending.contains(word))
            continue;
        if (isAlwaysCorrect(word)) {
            m_answers.insert(word, true);
            continue;
        }
        m_pending.insert(word);
        m_queued.append(word);
    }
    // Words asked for in one turn of the event loop (a whole post being highlighted) go to
    // the background together.
    if (!m_queued.isEmpty() && !m_flushScheduled && m_isOpen) {
        m_flushScheduled = true;
        QTimer::singleShot(0, this, &SpellCheckService::flushQueued);
    }
}

QFuture<QStringList> SpellCheckService::suggestions(const QString &word)
{
    if (!isActive())
        return QtFuture::makeReadyFuture(QStringList());
    return QtConcurrent::run(&m_pool, [worker = m_worker, word] {
        return worker->checker ? worker->checker->suggestions(word) : QStringList();
    });
}

void SpellCheckService::addToDictionary(const QString &word)
{
    if (!isActive())
        return;
    (void)QtConcurrent::run(&m_pool, [worker = m_worker, word] {
        if (worker->checker)
            worker->checker->addToPersonalDictionary(word);
    });
    accept(word);
}

void SpellCheckService::ignore(const QString &word)
{
    if (!isActive())
        return;
    (void)QtConcurrent::run(&m_pool, [worker = m_worker, word] {
        if (worker->checker)
            worker->checker->ignore(word);
    });
    accept(word);
}

void SpellCheckService::accept(const QString &word)
{
    m_answers.insert(word, true);
    m_pending.remove(word);
    emit wordsChecked();
}

void SpellCheckService::open()
{
    const QString chosen = m_settings.language();
    const QStringList system = m_systemLanguages;
    QtConcurrent::run(&m_pool, [worker = m_worker, chosen, system] {
        Opened opened;
        opened.languages = worker->backend->languages();
        // A chosen language with no dictionary falls back as if none were chosen: chosen "fr_FR"
        // with only "en_GB" and "en_US" installed and system "en-GB" gives "en_GB".
        opened.language = opened.languages.contains(chosen)
                              ? chosen
                              : SpellCheckLanguage::preferred(system, opened.languages);
        // The old checker is freed before the new one opens, so two dictionaries are never held
        // together; a failed open leaves none.
        worker->checker.reset();
        worker->checker = worker->backend->open(opened.language);
        opened.isOpen = worker->checker != nullptr;
        if (!opened.isOpen)
            opened.language.clear();
        return opened;
    }).then(this, [this](const Opened &opened) {
        // Bumped on the main thread, so batches flushed under the old dictionary are dropped when
        // their results arrive.
        ++m_generation;
        m_answers.clear();
        m_isLoaded = true;
        m_isOpen = opened.isOpen;
        m_language = opened.language;
        m_languages = opened.languages;
        // Words asked for while the dictionary was opening are checked now.
        m_queued = QStringList(m_pending.cbegin(), m_pending.cend());
        emit stateChanged();
        emit reset();
        if (!m_queued.isEmpty() && m_isOpen && !m_flushScheduled) {
            m_flushScheduled = true;
            QTimer::singleShot(0, this, &SpellCheckService::flushQueued);
        }
    });
}

void SpellCheckService::flushQueued()
{
    m_flushScheduled = false;
    if (m_queued.isEmpty() || !m_isOpen)
        return;
    const QStringList words = std::exchange(m_queued, {});
    const int generation = m_generation;
    QtConcurrent::run(&m_pool, [worker = m_worker, words] {
        QList<bool> correct;
        correct.reserve(words.size());
        for (const QString &word : words)
            correct << (!worker->checker || worker->checker->isCorrect(word));
        return correct;
    }).then(this, [this, words, generation](const QList<bool> &correct) {
        // A batch sent before a reset or a new dictionary is ignored; its words stay in m_pending
        // unless the enabled toggle cleared them.
        if (generation != m_generation)
            return;
        for (qsizetype i = 0; i < words.size(); ++i) {
            m_answers.insert(words[i], correct[i]);
            m_pending.remove(words[i]);
        }
        emit wordsChecked();
    });
}
