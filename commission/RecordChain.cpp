#include "RecordChain.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <set>

namespace kx72::commission {
namespace {

const QString kSha = QStringLiteral("sha256");
const QString kPrevious = QStringLiteral("previous");

// Writing a record takes milliseconds: a writer that holds the lock longer than this has died
// (QLockFile also takes over at once a lock whose process is gone on this machine).
constexpr int kStaleLockMs = 30000;
constexpr int kLockWaitMs = 20000;

bool IsHash(const QString& text) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    return hex.match(text).hasMatch();
}

// The time of a record, for the order of heads when the chain file is gone.
QDateTime TimeOf(const QJsonObject& record) {
    return QDateTime::fromString(record.value(QStringLiteral("time")).toString(),
                                 Qt::ISODateWithMs);
}

}  // namespace

QByteArray CanonicalRecordContent(QJsonObject record) {
    record.remove(kSha);
    // What a reader gets back from the file is what is hashed: a figure the writer keeps as a
    // double and writes in a form the reader takes for an integer (1e+16) must hash the same
    // written and read, so the content goes once through the writer and the reader.
    const QByteArray once = QJsonDocument(record).toJson(QJsonDocument::Compact);
    return QJsonDocument(QJsonDocument::fromJson(once).object()).toJson(QJsonDocument::Compact);
}

QString RecordHash(const QJsonObject& record) {
    return QString::fromLatin1(
        QCryptographicHash::hash(CanonicalRecordContent(record), QCryptographicHash::Sha256)
            .toHex());
}

QString ChainFileName() {
    return QStringLiteral("chain.txt");
}

QString ChainLockFileName() {
    return QStringLiteral("chain.lock");
}

QString UnsavedKey() {
    return QStringLiteral("unsaved");
}

std::vector<ChainEntry> ParseChainFile(const QByteArray& text) {
    std::vector<ChainEntry> entries;
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        if (space != 64)
            continue;
        const QString sha = line.left(64);
        const QString file = line.mid(65).trimmed();
        if (IsHash(sha) && !file.isEmpty())
            entries.push_back({sha, file});
    }
    return entries;
}

QString ChainStateName(ChainState state) {
    switch (state) {
        case ChainState::Verified:
            return QStringLiteral("ok");
        case ChainState::Changed:
            return QStringLiteral("changed");
        case ChainState::Removed:
            return QStringLiteral("removed");
        case ChainState::Inserted:
            return QStringLiteral("inserted");
        case ChainState::Recovered:
            return QStringLiteral("recovered");
        case ChainState::Unchecked:
            return QStringLiteral("old");
    }
    return {};
}

QString ChainStateWord(ChainState state) {
    switch (state) {
        case ChainState::Verified:
            return QCoreApplication::translate("RecordChain", "完好");
        case ChainState::Changed:
            return QCoreApplication::translate("RecordChain", "已更改");
        case ChainState::Removed:
            return QCoreApplication::translate("RecordChain", "已删除");
        case ChainState::Inserted:
            return QCoreApplication::translate("RecordChain", "事后插入");
        case ChainState::Recovered:
            return QCoreApplication::translate("RecordChain", "由未保存记录恢复");
        case ChainState::Unchecked:
            return QCoreApplication::translate("RecordChain", "未校验 (旧记录)");
    }
    return {};
}

bool IsChainFailure(ChainState state) {
    return state == ChainState::Changed || state == ChainState::Removed ||
           state == ChainState::Inserted;
}

ChainLink LinkOf(const QString& fileName, const QJsonObject& record) {
    ChainLink link;
    link.file = fileName;
    link.parsed = true;
    const QJsonValue sha = record.value(kSha);
    link.hashed = record.contains(kSha);
    link.sha256 = sha.toString();
    if (link.hashed)
        link.actual = RecordHash(record);
    const QJsonValue previous = record.value(kPrevious);
    if (previous.isString())
        link.previous = previous.toString();
    link.unsaved = record.contains(UnsavedKey());
    link.time = TimeOf(record);
    return link;
}

ChainLink LinkOf(const QString& fileName, const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError && document.isObject())
        return LinkOf(fileName, document.object());
    // A record edited into something no reader takes still holds its place on the chain by
    // the hash it claims, so that it is told as changed, not its neighbours as removed.
    ChainLink link;
    link.file = fileName;
    static const QRegularExpression claimed(
        QStringLiteral("\"sha256\"\\s*:\\s*\"([0-9a-f]{64})\""));
    const QRegularExpressionMatch m = claimed.match(QString::fromUtf8(bytes));
    if (m.hasMatch()) {
        link.hashed = true;
        link.sha256 = m.captured(1);
    }
    return link;
}

namespace {

// The walk of VerifyLinks over one folder's links.
class ChainWalk {
public:
    ChainWalk(const std::vector<ChainLink>& links, const std::vector<ChainEntry>& chain,
              bool chainFile)
        : links_(links), chain_(chain), chainFile_(chainFile) {
        for (std::size_t i = 0; i < links_.size(); ++i) {
            const ChainLink& l = links_[i];
            // A copy of a record under another name claims the same hash: the first name in
            // order holds the place, the copy is not on the chain.
            if (l.hashed && !l.sha256.isEmpty() && !byHash_.count(l.sha256))
                byHash_[l.sha256] = i;
            if (l.previous)
                referenced_.insert(*l.previous);
        }
        for (std::size_t i = 0; i < chain_.size(); ++i) entryOf_[chain_[i].sha256] = i;
        for (std::size_t i = 0; i < links_.size(); ++i) byName_[links_[i].file] = i;
    }

    std::vector<ChainFinding> run() {
        for (const ChainLink& l : links_) {
            if (!l.parsed || (l.hashed && l.actual != l.sha256))
                note(l.file, ChainState::Changed);
            else if (!l.hashed)
                note(l.file, ChainState::Unchecked);
        }
        walkFromHead();
        for (std::size_t i = 0; i < links_.size(); ++i) {
            const ChainLink& l = links_[i];
            if (onChain_.count(i) || stated_.count(l.file) || !l.hashed)
                continue;
            note(l.file, l.unsaved && !l.previous ? ChainState::Recovered : ChainState::Inserted);
        }
        std::sort(findings_.begin(), findings_.end(),
                  [](const ChainFinding& a, const ChainFinding& b) {
                      const QString& x = a.file.isEmpty() ? a.after : a.file;
                      const QString& y = b.file.isEmpty() ? b.after : b.file;
                      return x != y ? x < y : a.file.isEmpty() < b.file.isEmpty();
                  });
        return findings_;
    }

private:
    void note(const QString& file, ChainState state, const QString& after = {}) {
        findings_.push_back({file, state, after});
        if (!file.isEmpty())
            stated_.insert(file);
    }

    // The head: the chain file's last line. Without a chain file (or with one that lost its
    // lines) while hashed records are there, its loss is a finding of its own, and the newest
    // record that no other names as its previous stands in as the head.
    std::optional<QString> head() {
        if (!chain_.empty())
            return chain_.back().sha256;
        std::optional<std::size_t> best;
        for (std::size_t i = 0; i < links_.size(); ++i) {
            const ChainLink& l = links_[i];
            if (!l.hashed || l.sha256.isEmpty() || (l.unsaved && !l.previous) ||
                referenced_.count(l.sha256))
                continue;
            if (!best ||
                std::pair(l.time, l.file) > std::pair(links_[*best].time, links_[*best].file))
                best = i;
        }
        if (!best)
            return std::nullopt;
        if (chainFile_)
            note(ChainFileName(), ChainState::Changed);
        else
            note(ChainFileName(), ChainState::Removed);
        return links_[*best].sha256;
    }

    void walkFromHead() {
        std::optional<QString> at = head();
        QString after;  // the file of the record that named at as its previous
        std::set<QString> seen;
        while (at && seen.insert(*at).second) {
            const auto entry = entryOf_.find(*at);
            const auto found = byHash_.find(*at);
            if (found != byHash_.end()) {
                const ChainLink& l = links_[found->second];
                onChain_.insert(found->second);
                after = l.file;
                // The link of an edited record may have been edited too: the chain file's
                // line before it says where the chain goes on.
                const bool intact = l.parsed && l.actual == l.sha256;
                at = intact || entry == entryOf_.end() ? (l.parsed ? l.previous : std::nullopt)
                                                       : predecessor(entry);
                continue;
            }
            // Gone. The chain file names it; a file of that name that claims another hash
            // was edited and given a new hash, which does not make it another record.
            if (entry != entryOf_.end()) {
                const QString& file = chain_[entry->second].file;
                const auto named = byName_.find(file);
                if (named != byName_.end()) {
                    onChain_.insert(named->second);
                    after = file;
                    if (!stated_.count(file))
                        note(file, ChainState::Changed);
                } else {
                    note(file, ChainState::Removed);
                }
                at = predecessor(entry);
            } else {
                note(QString(), ChainState::Removed, after);
                at = continuation(after);
            }
        }
    }

    // Where the chain goes on after a record gone that no line of the chain file names: the
    // newest record, not after the one that followed the gap, that no record names as its
    // previous and whose own links lead to nothing on the chain (a record put in links into
    // it, or is newer).
    std::optional<QString> continuation(const QString& afterFile) {
        const auto afterAt = byName_.find(afterFile);
        const QDateTime limit =
            afterAt == byName_.end() ? QDateTime() : links_[afterAt->second].time;
        std::optional<std::size_t> best;
        for (std::size_t i = 0; i < links_.size(); ++i) {
            const ChainLink& l = links_[i];
            if (onChain_.count(i) || !l.hashed || l.sha256.isEmpty() ||
                (l.unsaved && !l.previous) || referenced_.count(l.sha256) ||
                (limit.isValid() && l.time.isValid() && l.time > limit) || leadsToChain(i))
                continue;
            if (!best ||
                std::pair(l.time, l.file) > std::pair(links_[*best].time, links_[*best].file))
                best = i;
        }
        if (!best)
            return std::nullopt;
        return links_[*best].sha256;
    }

    bool leadsToChain(std::size_t i) const {
        std::set<std::size_t> seen;
        while (seen.insert(i).second) {
            if (onChain_.count(i))
                return true;
            const std::optional<QString>& previous = links_[i].previous;
            if (!previous)
                return false;
            const auto next = byHash_.find(*previous);
            if (next == byHash_.end())
                return false;
            i = next->second;
        }
        return false;
    }

    // The hash before an entry of the chain file; none at its first line, or for a hash it
    // does not hold.
    std::optional<QString> predecessor(std::map<QString, std::size_t>::const_iterator entry) {
        if (entry == entryOf_.end() || entry->second == 0)
            return std::nullopt;
        return chain_[entry->second - 1].sha256;
    }

    const std::vector<ChainLink>& links_;
    const std::vector<ChainEntry>& chain_;
    const bool chainFile_;
    std::map<QString, std::size_t> byHash_, entryOf_, byName_;
    std::set<QString> referenced_;
    std::set<std::size_t> onChain_;
    std::set<QString> stated_;
    std::vector<ChainFinding> findings_;
};

}  // namespace

std::vector<ChainFinding> VerifyLinks(const std::vector<ChainLink>& links,
                                      const std::vector<ChainEntry>& chain, bool chainFile) {
    return ChainWalk(links, chain, chainFile).run();
}

bool ChainVerification::failed() const {
    return !error.isEmpty() ||
           std::any_of(findings.begin(), findings.end(),
                       [](const ChainFinding& f) { return IsChainFailure(f.state); });
}

ChainVerification VerifyFolder(const QString& folder) {
    ChainVerification out;
    const QDir dir(folder);
    if (!QFileInfo(folder).isDir()) {
        out.error = QCoreApplication::translate("RecordChain", "记录文件夹 %1 不存在")
                        .arg(QDir::toNativeSeparators(folder));
        return out;
    }
    std::vector<ChainLink> links;
    for (const QFileInfo& info :
         dir.entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly)) {
            out.error = QCoreApplication::translate("RecordChain", "无法读取 %1: %2")
                            .arg(info.filePath(), file.errorString());
            return out;
        }
        links.push_back(LinkOf(info.fileName(), file.readAll()));
    }
    out.records = static_cast<int>(links.size());
    QFile chainFile(dir.filePath(ChainFileName()));
    const bool present = chainFile.exists();
    std::vector<ChainEntry> chain;
    if (present) {
        if (!chainFile.open(QIODevice::ReadOnly)) {
            out.error = QCoreApplication::translate("RecordChain", "无法读取 %1: %2")
                            .arg(chainFile.fileName(), chainFile.errorString());
            return out;
        }
        chain = ParseChainFile(chainFile.readAll());
    }
    out.findings = VerifyLinks(links, chain, present);
    return out;
}

namespace {

// The last line of the chain file that names a record: a little of its end is enough.
std::optional<QString> HeadOf(const QString& chainPath) {
    QFile file(chainPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (qint64 tail = 4096;; tail *= 4) {
        const qint64 size = file.size();
        const qint64 from = std::max<qint64>(0, size - tail);
        file.seek(from);
        const std::vector<ChainEntry> entries = ParseChainFile(file.read(size - from));
        // A first line cut short by the seek cannot be a whole hash and its name.
        if (!entries.empty())
            return entries.back().sha256;
        if (from == 0)
            return std::nullopt;
    }
}

}  // namespace

ChainWriter::ChainWriter(const QString& folder)
    : folder_(folder),
      lock_(std::make_unique<QLockFile>(QDir(folder).filePath(ChainLockFileName()))) {
    lock_->setStaleLockTime(kStaleLockMs);
    locked_ = lock_->tryLock(kLockWaitMs);
    if (!locked_) {
        const QString why = lock_->error() == QLockFile::LockFailedError
                                ? QCoreApplication::translate("RecordChain", "另一个程序一直占用")
                                : QCoreApplication::translate("RecordChain", "无法创建锁文件");
        error_ = QCoreApplication::translate("RecordChain", "无法锁定记录链 %1: %2")
                     .arg(QDir(folder).filePath(ChainLockFileName()), why);
        return;
    }
    head_ = HeadOf(QDir(folder).filePath(ChainFileName()));
}

ChainWriter::~ChainWriter() {
    if (locked_)
        lock_->unlock();
}

void ChainWriter::seal(QJsonObject& record) const {
    record.insert(kPrevious, head_ ? QJsonValue(*head_) : QJsonValue());
    sealed_ = RecordHash(record);
    record.insert(kSha, sealed_);
}

QString ChainWriter::append(const QString& fileName) {
    QFile file(QDir(folder_).filePath(ChainFileName()));
    const QByteArray line = (sealed_ + QLatin1Char(' ') + fileName + QLatin1Char('\n')).toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return QCoreApplication::translate("RecordChain", "无法写入 %1: %2")
            .arg(file.fileName(), file.errorString());
    const qint64 oldSize = file.size();
    // A chain file whose last line lost its end must not have this line joined to it.
    QByteArray chunk;
    if (oldSize > 0) {
        QFile tail(file.fileName());
        if (tail.open(QIODevice::ReadOnly) && tail.seek(oldSize - 1) && tail.read(1) != "\n")
            chunk = "\n";
    }
    chunk += line;
    if (file.write(chunk) != chunk.size()) {
        const QString why = file.errorString();
        file.resize(oldSize);
        return QCoreApplication::translate("RecordChain", "无法写入 %1: %2")
            .arg(file.fileName(), why);
    }
    head_ = sealed_;
    return {};
}

}  // namespace kx72::commission
