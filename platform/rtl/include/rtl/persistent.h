// TPersistent: the base of every object that a stored form description can describe.
#pragma once

#include <QMetaProperty>
#include <QObject>
#include <QString>

class TFiler;

// Sender of events, as the programs' handlers take it.
using TObject = QObject;

class TPersistent : public QObject {
  Q_OBJECT
 public:
  TPersistent() = default;
  ~TPersistent() override = default;
  // The class name the programs know ("TEdit"), which is the meta-object's class name.
  QString ClassName() const { return QString::fromLatin1(metaObject()->className()); }

  // Whether the writer stores `property` of this object. The default is the property's STORED flag;
  // a class overrides it for properties whose storing depends on state (a default value, a mode) and
  // calls the base for the others.
  virtual bool IsStoredProperty(const QMetaProperty& property) const { return property.isStored(); }

  // Properties that are not Q_PROPERTYs (a list's lines, a bitmap's image), declared to the reader
  // and the writer through TFiler::DefineProperty. An override calls its base class first.
  virtual void DefineProperties(TFiler* filer) { (void)filer; }
};
