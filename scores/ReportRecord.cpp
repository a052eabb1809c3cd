// ReportRecord: a child's record for the report, kind by kind through CDBConnection.
#include "scores/ReportRecord.h"

#include "scores/CDBConnection.h"

namespace ReportRecord
{
bool Read(const std::string& name, LernstandReport::ChildRecord& record)
{
    record = LernstandReport::ChildRecord();
    record.m_name = name;
    CDBConnection* connection = CDBConnection::Get();
    bool all = true;
    for (const ProblemKind kind : {PK_PLUS, PK_MINUS, PK_TIMES, PK_DIVIDE})
    {
        LernstandReport::KindRecord& kindRecord = record.m_kinds[kind];
        kindRecord.m_read =
            connection->GetPractice(name, kind, LernstandReport::kTableRange, kindRecord.m_table);
        // Products and quotients all lie in the table; sums and differences go beyond it.
        if (kindRecord.m_read && (kind == PK_PLUS || kind == PK_MINUS))
        {
            kindRecord.m_read = connection->GetPractice(name, kind, LernstandReport::kLargestRange,
                                                        kindRecord.m_larger);
        }
        all = all && kindRecord.m_read;
    }
    return all;
}
} // namespace ReportRecord
