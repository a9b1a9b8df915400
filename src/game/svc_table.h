// One replaceable table of procedures per neighbouring subsystem, holding its stand-ins until
// the subsystem or a test installs its own.
#pragma once

template <typename Table, Table (*Standins)()>
Table& service_table() {
    static Table table = Standins();
    return table;
}
