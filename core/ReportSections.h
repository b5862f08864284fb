#pragma once

#include <QString>

#include <array>

/** The flags that choose the sections of a customer's documentation report. */
namespace modGeneral {

/** The sections in the order of the section chooser. */
enum class ReportSection : int {
    ErsteSeite,
    Inhaltsverzeichnis,
    Kundendaten,
    Server,
    Arbeitstationen,
    Router,
    Laufwerke,
    Freigaben,
    Netzlaufwerke,
    Drucker,
    Grafikkarten,
    Netzwerkkarten,
    DnsServerdaten,
    DhcpServerdaten,
    Dienste,
    GlobaleGruppen,
    LokaleGruppen,
    Benutzer,
    Software,
    DfueVerbindungen,
    Systemkomponente,
    Bios,
    Routingtabelle,
    Umgebungsvariablen,
    Eigenschaften,
};

inline constexpr int ReportSectionCount = 25;

/** One flag per section, all false when the program starts. */
class ReportSectionFlags
{
public:
    bool &operator[](ReportSection section) { return m_flags[static_cast<int>(section)]; }
    bool operator[](ReportSection section) const { return m_flags[static_cast<int>(section)]; }
    /** By position in the chooser, counting from 0. */
    bool &operator[](int index) { return m_flags.at(index); }
    bool operator[](int index) const { return m_flags.at(index); }
    static constexpr int size() { return ReportSectionCount; }

private:
    std::array<bool, ReportSectionCount> m_flags {};
};

extern ReportSectionFlags ReportSections;

/** The chooser's item text of a section, such as "Erste Seite (Begrüssung)". */
QString reportSectionCaption(ReportSection section);

/** Sets every flag except the table of contents, which keeps its value. */
void SelectAllReportSections();

} // namespace modGeneral
