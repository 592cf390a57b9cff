#pragma once
// The exchange error sink: the messages an export has for the user. It exists only while a host
// has created it; writers test GetExchangeErr() for null before they put anything.
#include <initializer_list>
#include <span>
#include <vector>

#include "QORHResult.h"
#include "QORUnicodeString.h"

class QOR_EXPORT QORExchangeErr {
 public:
  struct Message {
    QORUnicodeString catalog;  // empty for a plain text
    QORUnicodeString key;
    std::vector<QORUnicodeString> parameters;
    QORUnicodeString text;  // the plain text of PutUnicodeMessage
    int severity = 0;       // the two codes given with the message
    int kind = 0;
    // The message in English: a catalog message through its catalog, else the plain text.
    QORUnicodeString Render() const;
  };

  // The process-wide sink, created when absent.
  static QORExchangeErr* CreateInstance();
  static void DeleteInstance();

  void PutMsgPars(const QORUnicodeString& catalog, const QORUnicodeString& key,
                  std::span<const QORUnicodeString> parameters, int severity = 0, int kind = 0);
  void PutMsgPars(const QORUnicodeString& catalog, const QORUnicodeString& key,
                  std::initializer_list<QORUnicodeString> parameters = {}, int severity = 0, int kind = 0) {
    PutMsgPars(catalog, key, std::span(parameters.begin(), parameters.size()), severity, kind);
  }
  void PutUnicodeMessage(const QORUnicodeString& text, int severity, int kind);

  const std::vector<Message>& GetMessages() const { return messages_; }
  void Clear() { messages_.clear(); }

 private:
  std::vector<Message> messages_;
};

// The sink, or null when no host created one.
QOR_EXPORT QORExchangeErr* GetExchangeErr();
// The sink for messages about product instances; the same sink on this platform.
QOR_EXPORT QORExchangeErr* GetInstanceExchangeErr();
