#pragma once

#include "SpellChecker.h"

struct str_enchant_broker;

// Spell checking through Enchant 2, the library the desktop's other applications use: its
// providers (Hunspell with the installed dictionaries, among others) and the user's personal
// word list under the configuration folder ($XDG_CONFIG_HOME/enchant), shared with them.
// Enchant is loaded on the first call, not at construction: its providers take a moment to
// load, and the first call comes from a background thread.
class EnchantSpellCheckBackend final : public SpellCheckBackend {
public:
    EnchantSpellCheckBackend() = default;
    ~EnchantSpellCheckBackend() override;
    EnchantSpellCheckBackend(const EnchantSpellCheckBackend &) = delete;
    EnchantSpellCheckBackend &operator=(const EnchantSpellCheckBackend &) = delete;

    [[nodiscard]] QStringList languages() override;
    // Checkers must be destroyed before their backend.
    [[nodiscard]] std::unique_ptr<SpellChecker> open(const QString &language) override;

private:
    str_enchant_broker *broker();

    str_enchant_broker *m_broker = nullptr;
};
