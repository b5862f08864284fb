/*
 * Holds the program-wide section flags and the German captions that belong to them. The enum's
 * number is the common index, so section 3 means both flag 3 and "Server"; enum, captions and
 * ReportSectionCount must be changed together and in the same order.
 */
#include "ReportSections.h"

namespace modGeneral {

ReportSectionFlags ReportSections;

QString reportSectionCaption(ReportSection section)
{
    static const std::array<const char *, ReportSectionCount> captions = {
        "Erste Seite (Begrüssung)",
        "Inhaltsverzeichnis",
        "Kundendaten",
        "Server",
        "Arbeitstationen",
        "Router",
        "Laufwerke",
        "Freigaben",
        "Netzlaufwerke",
        "Drucker",
        "Grafikkarten",
        "Netzwerkkarten",
        "DNS-Serverdaten",
        "DHCP-Serverdaten",
        "Dienste",
        "Globale Gruppen",
        "Lokale Gruppen",
        "Benutzer",
        "Software",
        "DFÜ-Verbindungen",
        "Systemkomponente",
        "Bios",
        "Routingtabelle",
        "Umgebungsvariablen",
        "Eigenschaften (zu ausgewählte Komponente)",
    };
    // A number outside 0 to 24 makes at() throw std::out_of_range.
    return QString::fromUtf8(captions.at(static_cast<int>(section)));
}

void SelectAllReportSections()
{
    // The table of contents stays as the chooser last left it.
    for (int i = 0; i < ReportSectionCount; ++i) {
        if (i != static_cast<int>(ReportSection::Inhaltsverzeichnis))
            ReportSections[i] = true;
    }
}

} // namespace modGeneral
