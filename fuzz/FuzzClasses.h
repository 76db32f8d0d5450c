/*
 * TFuzzNode is a component that holds one field of each kind: a nested TFuzzFont, a collection of
 * TFuzzItem, a link to another node, scalars, an enum, a string, an event and a byte array. The
 * readers fill a tree of these nodes, and the writers stream it back.
 */
#pragma once
// A small registered class tree for the fuzz targets to read into: every property kind,
// a collection, a sub-object, a reference and a defined binary property.
#include "platform/Colors.h"
#include "platform/Streaming.h"

namespace plo::fuzz {

// Three values, used alone by TFuzzNode::Kind and as a set by TFuzzFont::Styles.
PLO_ENUM(TFuzzKind, fkOne, fkTwo, fkThree)

class TFuzzFont : public TPersistent {
  PLO_CLASS(TFuzzFont)
public:
  TColor Color() const { return FColor; }
  void SetColor(TColor c) { FColor = c; }
  TSet<TFuzzKind> Styles() const { return FStyles; }
  void SetStyles(TSet<TFuzzKind> s) { FStyles = s; }

private:
  TColor FColor = clBlack;
  TSet<TFuzzKind> FStyles;
};

class TFuzzItem : public TCollectionItem {
  PLO_CLASS(TFuzzItem)
public:
  using TCollectionItem::TCollectionItem;
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& c) { FCaption = c; }

private:
  QString FCaption;
};

class TFuzzNode : public TComponent {
  PLO_CLASS(TFuzzNode)
public:
  explicit TFuzzNode(TComponent* owner);
  ~TFuzzNode() override;
  // Both return addresses of members the node holds by value, so they are valid only while the
  // node lives.
  TFuzzFont* Font() { return &FFont; }
  TCollection* Items() { return &FItems; }
  // FLink is a raw pointer to another node; the node does not own it.
  TFuzzNode* Link() const { return FLink; }
  void SetLink(TFuzzNode* n);
  double Value() const { return FValue; }
  void SetValue(double v) { FValue = v; }
  int64_t Count() const { return FCount; }
  void SetCount(int64_t c) { FCount = c; }
  QString Text() const { return FText; }
  void SetText(const QString& t) { FText = t; }
  bool Flag() const { return FFlag; }
  void SetFlag(bool f) { FFlag = f; }
  TFuzzKind Kind() const { return FKind; }
  void SetKind(TFuzzKind k) { FKind = k; }
  TEvent<TFuzzNode*> OnChange;
  // Blob is a public field with no getter or setter, unlike the other values.
  QByteArray Blob;

  void DefineProperties(TFiler& filer) override;
  void Notification(TComponent* c, TOperation op) override;
  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;

private:
  TFuzzFont FFont;
  TCollection FItems;
  TFuzzNode* FLink = nullptr;
  double FValue = 0;
  int64_t FCount = 0;
  QString FText;
  bool FFlag = false;
  TFuzzKind FKind = fkOne;
};

// Every fuzz target shown calls this at the start of each input.
void RegisterFuzzClasses();

}  // namespace plo::fuzz
