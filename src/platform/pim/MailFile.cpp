/*
 * Reads a single mail message into an Item with GMime. ReadMailMessage first checks that the text
 * opens with a header line, then parses it into a GMimeMessage and walks its MIME tree with
 * findText to choose a body part. partText decodes that part's transfer encoding and charset
 * through toUnicode, and stripHtml turns an HTML-only body into text. firstMailbox takes the
 * sender and Reply-To addresses from address lists, searching inside groups too. GObjectRef drops
 * each GMime object when the function returns, and initGMime has to run before any other GMime
 * call.
 */
#include "platform/pim/MailFile.h"

#include <QRegularExpression>

#include <gmime/gmime.h>

namespace pim {
namespace {

// Initializes GMime once per process. The function-local static's initializer runs only on the
// first call, and the language runs it once even when several threads call at the same time.
void initGMime()
{
    static const bool done = [] {
        g_mime_init();
        return true;
    }();
    Q_UNUSED(done);
}

// Owns one GObject reference and drops it at scope exit, so the early returns in the readers leave
// nothing behind. The pointer passed in must already be a reference the caller owns. Null is
// allowed and is left alone. Copying is deleted so that two wrappers never unref the same object.
template <typename T>
struct GObjectRef
{
    explicit GObjectRef(T* p = nullptr)
        : ptr(p)
    {
    }
    ~GObjectRef()
    {
        if (ptr)
            g_object_unref(ptr);
    }
    GObjectRef(const GObjectRef&) = delete;
    GObjectRef& operator=(const GObjectRef&) = delete;
    T* ptr;
};

// A missing charset, UTF-8 and US-ASCII are all read as UTF-8 directly, because ASCII is a subset
// of UTF-8. Any other charset goes through g_convert. When that fails (an unknown charset or bad
// bytes), the bytes are read as Latin-1, which maps every byte to a character, so the text comes
// back garbled rather than empty.
QString toUnicode(const QByteArray& bytes, const char* charset)
{
    if (!charset || !*charset || g_ascii_strcasecmp(charset, "utf-8") == 0
        || g_ascii_strcasecmp(charset, "us-ascii") == 0)
        return QString::fromUtf8(bytes);
    gsize written = 0;
    gchar* converted = g_convert(bytes.constData(), bytes.size(), "UTF-8", charset, nullptr, &written, nullptr);
    if (!converted)
        return QString::fromLatin1(bytes);
    // The length comes from g_convert's byte count instead of from a terminator.
    const QString text = QString::fromUtf8(converted, static_cast<qsizetype>(written));
    g_free(converted);
    return text;
}

QString partText(GMimePart* part)
{
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return {};
    // Writing the content wrapper into this memory stream decodes the Content-Transfer-Encoding,
    // such as base64 or quoted-printable, into raw bytes.
    GObjectRef<GMimeStream> mem(g_mime_stream_mem_new());
    if (g_mime_data_wrapper_write_to_stream(content, mem.ptr) < 0)
        return {};
    // The byte array belongs to the memory stream, so it is copied into a QByteArray before mem
    // drops the stream at return.
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem.ptr));
    const QByteArray raw(reinterpret_cast<const char*>(bytes->data), static_cast<qsizetype>(bytes->len));
    const char* charset = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
    return toUnicode(raw, charset);
}

// Depth-first: the first text/plain part that is not an attachment, else the
// first text/html one.
void findText(GMimeObject* obj, int depth, GMimePart** plain, GMimePart** html)
{
    // depth > 32 bounds recursion through nested multiparts. Once a plain part is found, every
    // further call returns at once, so the first plain part in depth-first order wins. html keeps
    // only the first HTML part, and the caller uses it only when no plain part exists.
    if (!obj || depth > 32 || *plain)
        return;
    if (GMIME_IS_MULTIPART(obj)) {
        GMimeMultipart* mp = GMIME_MULTIPART(obj);
        const int n = g_mime_multipart_get_count(mp);
        for (int i = 0; i < n && !*plain; ++i)
            findText(g_mime_multipart_get_part(mp, i), depth + 1, plain, html);
        return;
    }
    // Embedded messages are not searched, so the text of a forwarded mail is never taken as this
    // mail's body.
    if (!GMIME_IS_PART(obj) || GMIME_IS_MESSAGE_PART(obj))
        return;
    GMimePart* part = GMIME_PART(obj);
    if (g_mime_part_is_attachment(part))
        return;
    GMimeContentType* type = g_mime_object_get_content_type(obj);
    if (!type)
        return;
    if (g_mime_content_type_is_type(type, "text", "plain"))
        *plain = part;
    else if (!*html && g_mime_content_type_is_type(type, "text", "html"))
        *html = part;
}

// The order of steps matters. Script and style blocks go first, with their contents. Then
// line-ending tags become newlines, and only then are the remaining tags removed. &amp; is decoded
// last, so "&amp;lt;" ends as the text "&lt;" and not as "<". Example: "<p>a&amp;lt;b</p>" becomes
// "a&amp;lt;b\n", then "a&lt;b\n", which is trimmed to "a&lt;b".
QString stripHtml(QString html)
{
    // The \1 backreference makes the closing tag match the opening name. The non-greedy .*? stops
    // at the first such close.
    static const QRegularExpression hidden(QStringLiteral("<(script|style)[^>]*>.*?</\\1>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression breaks(
        QStringLiteral("<(br|/p|/div|/tr|/li)[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    html.remove(hidden);
    html.replace(breaks, QStringLiteral("\n"));
    html.remove(tags);
    html.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    html.replace(QLatin1String("&lt;"), QLatin1String("<"));
    html.replace(QLatin1String("&gt;"), QLatin1String(">"));
    html.replace(QLatin1String("&quot;"), QLatin1String("\""));
    html.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return html.trimmed();
}

// The first mailbox of a list: (display name, address).
std::pair<QString, QString> firstMailbox(InternetAddressList* list, int depth = 0)
{
    // depth > 8 bounds recursion through nested groups. Entries are tried in list order. A group
    // is searched where it stands and passed over when it holds no mailbox with an address, so
    // "Team: ;, b@x" yields b@x. Gives an empty pair when there is no mailbox.
    if (!list || depth > 8)
        return {};
    const int n = internet_address_list_length(list);
    for (int i = 0; i < n; ++i) {
        InternetAddress* a = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(a)) {
            const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a));
            const char* name = internet_address_get_name(a);
            // A null name or address becomes "" instead of reaching fromUtf8.
            return { QString::fromUtf8(name ? name : ""), QString::fromUtf8(addr ? addr : "") };
        }
        if (INTERNET_ADDRESS_IS_GROUP(a)) {
            auto found = firstMailbox(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a)), depth + 1);
            if (!found.second.isEmpty())
                return found;
        }
    }
    return {};
}

} // namespace

bool ReadMailMessage(const QByteArray& data, Item* item, QString* error)
{
    initGMime();
    // A message starts with a header line "Name: value".
    static const QRegularExpression header(QStringLiteral("^[!-9;-~]+:"));
    if (!header.match(QString::fromLatin1(data.left(200))).hasMatch()) {
        *error = QStringLiteral("not a mail message");
        return false;
    }
    GObjectRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(data.constData(), static_cast<size_t>(data.size())));
    GObjectRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.ptr));
    // GMIME_FORMAT_MESSAGE parses the buffer as one message rather than as an mbox of several.
    g_mime_parser_set_format(parser.ptr, GMIME_FORMAT_MESSAGE);
    GObjectRef<GMimeMessage> message(g_mime_parser_construct_message(parser.ptr, nullptr));
    if (!message.ptr) {
        *error = QStringLiteral("not a mail message");
        return false;
    }
    const char* subject = g_mime_message_get_subject(message.ptr);
    item->setProperty(QStringLiteral("subject"), QString::fromUtf8(subject ? subject : ""));

    GMimePart* plain = nullptr;
    GMimePart* html = nullptr;
    findText(g_mime_message_get_mime_part(message.ptr), 0, &plain, &html);
    QString body;
    if (plain)
        body = partText(plain);
    else if (html)
        body = stripHtml(partText(html));
    // CRLF line ends become LF, so bodies read from files with either ending look the same.
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    item->setProperty(QStringLiteral("Body"), body);

    // The Date header is converted through epoch seconds to local time. With no usable Date,
    // ReceivedTime stays unset, and Folder::Items then fills it from the file name or the file's
    // time.
    if (GDateTime* date = g_mime_message_get_date(message.ptr)) {
        item->setProperty(QStringLiteral("ReceivedTime"),
            QDateTime::fromSecsSinceEpoch(static_cast<qint64>(g_date_time_to_unix(date))).toLocalTime());
    }
    const auto from = firstMailbox(g_mime_message_get_from(message.ptr));
    // SenderName falls back to the address when the mailbox has no display name.
    item->setProperty(QStringLiteral("SenderName"), from.first.isEmpty() ? from.second : from.first);
    item->setProperty(QStringLiteral("SenderEmailAddress"), from.second);
    const auto replyTo = firstMailbox(g_mime_message_get_reply_to(message.ptr));
    QStringList replies;
    if (!replyTo.second.isEmpty())
        replies.append(replyTo.second);
    // ReplyRecipients is always set, as an empty list when Reply-To gives no address.
    item->setProperty(QStringLiteral("ReplyRecipients"), replies);
    return true;
}

} // namespace pim
