// One replaceable table of procedures per neighbouring subsystem: it starts as the program's
// table, and a test may install its own.
#pragma once

template <typename Table, Table (*Standins)()>
Table& service_table() {
    static Table table = Standins();
    return table;
}
