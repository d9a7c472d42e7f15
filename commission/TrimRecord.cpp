/*
 * Turns the outcome of a trim into the figures, warnings and verdict of a record. The ends of the
 * trims are corrected in outcome first, because the JSON and the verdict built afterwards read
 * them. One pass over the channels then takes writes, trims and errors, and a second picks the
 * judgement that stands in when no options are given.
 */
#include "TrimRecord.h"

namespace kx72::commission {

void TakeTrims(ModuleRecord& record, TrimOutcome& outcome,
               const std::optional<TrimOptions>& options) {
    // A trim the module refused stays refused: it answered, whatever went silent after.
    if (outcome.left == AsLeftRead::Unanswered)
        for (ChannelTrim& c : outcome.channels)
            if (c.trim.end != TrimEnd::Interrupted && c.trim.end != TrimEnd::Exception)
                c.trim.end = TrimEnd::NoAnswer;

    record.asFound = outcome.asFound;
    record.asLeft = outcome.asLeft;
    // Emptied so that filling the same record again does not double its entries; warnings are
    // kept, which is why warn() checks for duplicates.
    record.settings.clear();
    record.trims = QJsonArray();
    record.asFoundError.clear();
    bool allPassed = true;
    for (const ChannelTrim& c : outcome.channels) {
        // Every write that went out is recorded, failed ones too.
        if (c.write && c.write->outcome != Outcome::Skipped) {
            // A copy, so the write in outcome keeps the value it ended with while the record shows
            // the final reading of that item.
            SettingResult s = *c.write;
            s.left = outcome.asLeft[s.item];
            if (c.restored)
                s.detail = c.trim.detail;
            record.settings.push_back(s);
        }
        QJsonObject j = c.trim.json();
        if (c.restored)
            j.insert(QStringLiteral("restored"), *c.restored);
        record.trims.append(j);
        // Nothing is written before a bare trim: what it read first is the module as found.
        if (c.trim.errorBefore)
            record.asFoundError[c.trim.channel] = *c.trim.errorBefore;
        allPassed = allPassed && c.trim.passed();
    }
    record.kind = QStringLiteral("trim");
    std::optional<PointJudgement> judged;
    std::optional<double> lowTur;
    for (const ChannelTrim& c : outcome.channels) {
        if (!c.trim.judgement)
            continue;
        if (!judged)
            judged = c.trim.judgement;
        // The first low TUR found, which may belong to a later channel than the judgement kept
        // above.
        if (c.trim.judgement->turLow() && !lowTur)
            lowTur = c.trim.judgement->tur;
    }
    // Comes before the warnings because the instrument set here decides whether the one about a
    // missing instrument is given.
    if (options) {
        record.tolerance = options->tolerance;
        record.decisionRule = options->rule;
        record.settling = options->settle;
        record.instrument = options->instrument;
    } else if (judged) {
        record.tolerance = judged->tolerance;
        record.decisionRule = judged->rule;
    }
    const auto warn = [&record](const QString& text) {
        if (!record.warnings.contains(text))
            record.warnings << text;
    };
    if (lowTur)
        warn(TurWarning(*lowTur));
    if (!outcome.channels.empty() && !record.instrument)
        warn(NoInstrumentText());
    record.interrupted = outcome.interrupted;
    // Each condition can withhold the pass by itself: two passed trims still fail the record when
    // as left was never read.
    record.passed = allPassed && outcome.left == AsLeftRead::Read &&
                    outcome.asLeft.faults().empty() && !outcome.interrupted && !outcome.linkStopped;
}

}  // namespace kx72::commission
