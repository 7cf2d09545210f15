select ((((((1))))))  /* c */ -- x
, 'it''s'