#pragma once
// Ipv4Edit: an IPv4 address typed as dotted decimal. The validator keeps each part within
// 0..255 and at most four parts; a missing or empty part reads as 0, as in an address control
// with blank fields. Values are the set's form: network order in memory (commset::Ipv4).
// Owned by its parent widget; user-interface thread only.
#include "commset/CommSet.h"

#include <QLineEdit>

namespace wirelisk::ui {

class Ipv4Edit : public QLineEdit {
    Q_OBJECT
public:
    explicit Ipv4Edit(QWidget* parent = nullptr);

    void setAddress(commset::Ipv4 address);
    commset::Ipv4 address() const;
    // "192.168.0.1" -> its Ipv4 value; parts beyond the fourth are ignored, blanks are 0.
    static commset::Ipv4 parse(const QString& text);
};

} // namespace wirelisk::ui
