#pragma once

// The query's test of the days condition, outside its rules' interface: for those rules and
// their tests.

#include <QString>

namespace data_query {

// The condition text and a record's days; raises std::invalid_argument for an invalid
// text instead of answering.
bool _evaluateNumericCondition(const QString& text, double days);

} // namespace data_query
