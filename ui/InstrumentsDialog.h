#pragma once
// "参考仪器": the register of reference instruments as a table to add to, edit and remove from,
// saved whole. An expired instrument is shown red with its date. A file with lines that could
// not be read shows them, and is overwritten only when the operator agrees to lose them.

#include <QDate>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "Instruments.h"

class QCloseEvent;
class QLabel;
class QListWidget;
class QPushButton;
class QShowEvent;
class QTableWidget;

namespace kx72 {

class PortLender;

class InstrumentsDialog : public QWidget {
    Q_OBJECT
public:
    explicit InstrumentsDialog(PortLender& window);

    // The columns of the table, in order.
    enum Column { Id, Description, Certificate, Uncertainty, ValidUntil, Kind, Columns };

    // The day an instrument is judged expired against; tests put their own.
    std::function<QDate()> today = [] { return QDate::currentDate(); };

    // The file shown (ReferencesFile() at the last reading).
    const QString& path() const { return path_; }
    // Edits not yet saved.
    bool modified() const { return modified_; }

    // The buttons' work.
    // Reads the file again; edits not saved are lost, so they are asked about first.
    void reload();
    void addInstrument();
    void removeInstrument();
    // Checks every row, asks before unread lines would be lost, then writes the file whole.
    // True when the file was written.
    bool save();

    // What the table holds, or why it cannot be saved (the row and column of the fault).
    struct Fault {
        int row = 0, column = 0;
        QString message;
    };
    std::vector<commission::Instrument> instruments(std::optional<Fault>* fault = nullptr) const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void read();
    void fillTable(const std::vector<commission::Instrument>& instruments);
    void setRow(int row, const commission::Instrument& instrument);
    // Red, with its date, when the row's instrument is expired.
    void markRow(int row);
    void showUnread();
    void setStatus(const QString& text, bool bad);
    void edited();

    PortLender& window_;
    QString path_;
    std::vector<commission::InstrumentsReading::Error> unread_;
    bool modified_ = false;
    bool filling_ = false;  // the table is being filled from the file, not edited

    QLabel* lblFile_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* lblUnread_ = nullptr;
    QListWidget* lstUnread_ = nullptr;
    QLabel* lblStatus_ = nullptr;
    QPushButton* cmdAdd_ = nullptr;
    QPushButton* cmdRemove_ = nullptr;
    QPushButton* cmdReload_ = nullptr;
    QPushButton* cmdSave_ = nullptr;
    QPushButton* cmdClose_ = nullptr;
};

}  // namespace kx72
