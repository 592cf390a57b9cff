#include "QORExchangeErr.h"

#include <memory>

#include "QORMsgCatalog.h"

namespace {
std::unique_ptr<QORExchangeErr>& Slot() {
  static std::unique_ptr<QORExchangeErr> sink;
  return sink;
}
}  // namespace

QORUnicodeString QORExchangeErr::Message::Render() const {
  if (catalog.IsEmpty() && key.IsEmpty()) return text;
  return QORMsgCatalog::BuildMessage(catalog.View(), key.View(), parameters);
}

QORExchangeErr* QORExchangeErr::CreateInstance() {
  if (!Slot()) Slot() = std::make_unique<QORExchangeErr>();
  return Slot().get();
}

void QORExchangeErr::DeleteInstance() { Slot().reset(); }

void QORExchangeErr::PutMsgPars(const QORUnicodeString& catalog, const QORUnicodeString& key,
                                std::span<const QORUnicodeString> parameters, int severity, int kind) {
  messages_.push_back(Message{catalog, key, {parameters.begin(), parameters.end()}, {}, severity, kind});
}

void QORExchangeErr::PutUnicodeMessage(const QORUnicodeString& text, int severity, int kind) {
  messages_.push_back(Message{{}, {}, {}, text, severity, kind});
}

QORExchangeErr* GetExchangeErr() { return Slot().get(); }

QORExchangeErr* GetInstanceExchangeErr() { return Slot().get(); }
