#pragma once
// The host's message catalogs ("QORStepMsg", "Report", "StepPDM"): English texts by key, with
// the placeholders /p1, /p2, ... for the parameters of a message.
#include <initializer_list>
#include <span>
#include <string_view>

#include "QORHResult.h"
#include "QORUnicodeString.h"

class QOR_EXPORT QORMsgCatalog {
 public:
  struct Entry {
    std::string_view catalog;
    std::string_view key;
    std::string_view text;
  };

  // Every message the catalogs hold.
  static std::span<const Entry> Entries();
  // The English text of a key of a catalog; empty when the catalog has no such key.
  static std::string_view GetText(std::string_view catalog, std::string_view key);
  static bool HasKey(std::string_view catalog, std::string_view key) { return !GetText(catalog, key).empty(); }

  // The message with its parameters in place. A key the catalog lacks gives the key followed
  // by the parameters, so nothing a caller reports is lost.
  static QORUnicodeString BuildMessage(std::string_view catalog, std::string_view key,
                                       std::span<const QORUnicodeString> parameters);
  static QORUnicodeString BuildMessage(std::string_view catalog, std::string_view key,
                                       std::initializer_list<QORUnicodeString> parameters = {}) {
    return BuildMessage(catalog, key, std::span(parameters.begin(), parameters.size()));
  }
  // Replaces each /pN (N from 1) by parameter N; empty when there are fewer parameters.
  static QORUnicodeString Substitute(std::string_view text, std::span<const QORUnicodeString> parameters);
};
