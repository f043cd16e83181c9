#pragma once

#include "platform/pim/PimStore.h"

#include <QByteArray>
#include <QString>

namespace pim {

// Reads one mail message: subject, Body (the first plain-text part,
// transfer encoding and charset decoded), ReceivedTime (from the Date
// header), SenderName, SenderEmailAddress and ReplyRecipients (addresses of
// Reply-To). False with *error set for a text that has no mail headers;
// never crashes.
bool ReadMailMessage(const QByteArray& data, Item* item, QString* error);

} // namespace pim
